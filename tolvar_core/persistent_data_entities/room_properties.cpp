/*
 * Stores a room's properties as a keyed map and reads them back, with the permissions nested as a
 * blob of their own. The two levels fail separately: an unreadable outer map gives the default
 * record, while an unreadable permissions blob resets only the permissions and keeps the flags.
 */
#include "persistent_data_entities/room_properties.h"

#include "vudov_core/arg_map.h"
#include "vudov_core/to_string_builder.h"

QByteArray RoomProperties::toByteArray() const
{
    ArgMap map;
    map.setByteArray(SpecificRoomPermissionsKey, m_specificRoomPermissions.toByteArray());
    map.setBool(AutoAddNewUsersToThisRoomKey, m_autoAddNewUsersToThisRoom);
    map.setBool(CanUserSelfAddToThisRoomKey, m_canUserSelfAddToThisRoom);
    map.setBool(CanUserSelfRemoveFromThisRoomKey, m_canUserSelfRemoveFromThisRoom);
    return map.toByteArray();
}

RoomProperties RoomProperties::fromByteArray(const QByteArray &bytes)
{
    RoomProperties result;
    ArgMap map;
    if (!ArgMap::fromByteArray(bytes, &map))
        return result;
    // With the key absent, an empty array is passed on, and RoomPermissions::fromByteArray decides
    // the result.
    result.m_specificRoomPermissions =
        RoomPermissions::fromByteArray(map.getByteArray(SpecificRoomPermissionsKey, QByteArray()));
    // These defaults repeat the member initialisers in the header and must change with them. A map
    // holding only key 2 as true gives auto-add true, self-add false and self-remove true.
    result.m_autoAddNewUsersToThisRoom = map.getBool(AutoAddNewUsersToThisRoomKey, false);
    result.m_canUserSelfAddToThisRoom = map.getBool(CanUserSelfAddToThisRoomKey, false);
    result.m_canUserSelfRemoveFromThisRoom = map.getBool(CanUserSelfRemoveFromThisRoomKey, true);
    return result;
}

QString RoomProperties::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addString(QStringLiteral("m_specificRoomPermissions.toString()"), m_specificRoomPermissions.toString());
    builder.addBool(QStringLiteral("m_autoAddNewUsersToThisRoom"), m_autoAddNewUsersToThisRoom);
    builder.addBool(QStringLiteral("m_canUserSelfAddToThisRoom"), m_canUserSelfAddToThisRoom);
    builder.addBool(QStringLiteral("m_canUserSelfRemoveFromThisRoom"), m_canUserSelfRemoveFromThisRoom);
    return builder.toString();
}
