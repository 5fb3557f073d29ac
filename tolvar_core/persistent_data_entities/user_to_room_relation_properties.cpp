/*
 * Stores a member's room settings as a keyed blob and reads them back. Keys rather than positions
 * identify the values, so a key's number must keep its meaning once blobs have been stored.
 */
#include "persistent_data_entities/user_to_room_relation_properties.h"

#include "vudov_core/arg_map.h"
#include "vudov_core/to_string_builder.h"

QByteArray UserToRoomRelationProperties::toByteArray() const
{
    // All five keys are written, even for default values. UsersToRoomsChart::checksum() hashes
    // these bytes, so a change to what is written here also changes the chart checksums.
    ArgMap map;
    map.setBool(IsModeratorKey, m_isModerator);
    map.setBool(IsArchivedKey, m_isArchived);
    map.setBool(IsPinnedKey, m_isPinned);
    map.setBool(IsNotificationsMutedKey, m_isNotificationsMuted);
    map.setByteArray(PersonalRoomPermissionsKey, m_personalRoomPermissions.toByteArray());
    return map.toByteArray();
}

UserToRoomRelationProperties UserToRoomRelationProperties::fromByteArray(const QByteArray &bytes)
{
    UserToRoomRelationProperties result;
    ArgMap map;
    // Returns before any setter has run, so the result still has its defaults. No log line is
    // written here.
    if (!ArgMap::fromByteArray(bytes, &map))
        return result;
    // The fallbacks given here equal the field defaults, so both ways of arriving at a default
    // agree.
    result.m_isModerator = map.getBool(IsModeratorKey, false);
    result.m_isArchived = map.getBool(IsArchivedKey, false);
    result.m_isPinned = map.getBool(IsPinnedKey, false);
    result.m_isNotificationsMuted = map.getBool(IsNotificationsMutedKey, false);
    // The permissions are a blob inside the blob. If the fallback is used,
    // RoomPermissions::fromByteArray() gets zero bytes and decides what they mean.
    result.m_personalRoomPermissions =
        RoomPermissions::fromByteArray(map.getByteArray(PersonalRoomPermissionsKey, QByteArray()));
    return result;
}

QString UserToRoomRelationProperties::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isModerator"), m_isModerator);
    builder.addBool(QStringLiteral("m_isArchived"), m_isArchived);
    builder.addBool(QStringLiteral("m_isPinned"), m_isPinned);
    builder.addBool(QStringLiteral("m_isNotificationsMuted"), m_isNotificationsMuted);
    builder.addString(QStringLiteral("m_personalRoomPermissions.toString()"), m_personalRoomPermissions.toString());
    return builder.toString();
}
