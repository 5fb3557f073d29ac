#include "persistent_data_entities/global_permissions.h"

#include <QDebug>

#include "vudov_core/arg_list.h"
#include "vudov_core/arg_map.h"
#include "vudov_core/to_string_builder.h"

#include "persistent_data_entities/permission_state_chain.h"

const GlobalPermissions::Field GlobalPermissions::s_fields[GlobalPermissions::FieldCount] = {
    { &GlobalPermissions::m_canCreatePrivateRoom, "m_canCreatePrivateRoom" },
    { &GlobalPermissions::m_canCreatePublicRoom, "m_canCreatePublicRoom" },
    { &GlobalPermissions::m_canSeeOtherUsersPropertiesPersonalDetails, "m_canSeeOtherUsersPropertiesPersonalDetails" },
    { &GlobalPermissions::m_canChangePassword, "m_canChangePassword" },
    { &GlobalPermissions::m_uiCanSeeTaskBoard, "m_uiCanSeeTaskBoard" },
    { &GlobalPermissions::m_uiCanSeeMeetingBoard, "m_uiCanSeeMeetingBoard" },
    { &GlobalPermissions::m_canRenewWebApiAccessToken, "m_canRenewWebApiAccessToken" },
};

GlobalPermissions::GlobalPermissions() = default;

GlobalPermissions::GlobalPermissions(PermissionState canCreatePrivateRoom, PermissionState canCreatePublicRoom,
    PermissionState canSeeOtherUsersPropertiesPersonalDetails, PermissionState canChangePassword,
    PermissionState uiCanSeeTaskBoard, PermissionState uiCanSeeMeetingBoard, PermissionState canRenewWebApiAccessToken)
    : m_canCreatePrivateRoom(canCreatePrivateRoom)
    , m_canCreatePublicRoom(canCreatePublicRoom)
    , m_canSeeOtherUsersPropertiesPersonalDetails(canSeeOtherUsersPropertiesPersonalDetails)
    , m_canChangePassword(canChangePassword)
    , m_uiCanSeeTaskBoard(uiCanSeeTaskBoard)
    , m_uiCanSeeMeetingBoard(uiCanSeeMeetingBoard)
    , m_canRenewWebApiAccessToken(canRenewWebApiAccessToken)
{
}

GlobalPermissions GlobalPermissions::filledWith(PermissionState state)
{
    GlobalPermissions result;
    for (const Field &field : s_fields)
        result.*field.member = state;
    return result;
}

const GlobalPermissions &GlobalPermissions::allGranted()
{
    static const GlobalPermissions instance = filledWith(PermissionState::Granted);
    return instance;
}

const GlobalPermissions &GlobalPermissions::allDenied()
{
    static const GlobalPermissions instance = filledWith(PermissionState::Denied);
    return instance;
}

QByteArray GlobalPermissions::toByteArray() const
{
    ArgMap map;
    for (int i = 0; i < FieldCount; ++i)
        map.setInt8(qint16(i + 1), (this->*s_fields[i].member).value());
    return map.toByteArray();
}

bool GlobalPermissions::readMap(const QByteArray &bytes)
{
    ArgMap map;
    if (!ArgMap::fromByteArray(bytes, &map)) {
        qCritical() << "ArgMap::fromByteArray failed";
        return false;
    }
    *this = GlobalPermissions();
    for (int i = 0; i < FieldCount; ++i)
        this->*s_fields[i].member = PermissionState::fromInt(map.getInt8(qint16(i + 1), PermissionState::Inherited));
    return true;
}

bool GlobalPermissions::fromByteArray(const QByteArray &bytes, GlobalPermissions *out)
{
    // The old form: an ArgList whose first two elements are Bools (private
    // and public room creation), everything else granted. An ArgMap never
    // matches, as its first element is an Int16 key.
    ArgList list;
    bool canCreatePrivate = false;
    bool canCreatePublic = false;
    if (ArgList::fromByteArray(bytes, &list) && list.getBool(0, &canCreatePrivate)
        && list.getBool(1, &canCreatePublic)) {
        GlobalPermissions old = filledWith(PermissionState::Granted);
        old.m_canCreatePrivateRoom = canCreatePrivate ? PermissionState::Granted : PermissionState::Denied;
        old.m_canCreatePublicRoom = canCreatePublic ? PermissionState::Granted : PermissionState::Denied;
        *out = old;
        return true;
    }
    GlobalPermissions read;
    if (!read.readMap(bytes))
        return false;
    *out = read;
    return true;
}

GlobalPermissions GlobalPermissions::fromByteArray(const QByteArray &bytes)
{
    GlobalPermissions result;
    fromByteArray(bytes, &result);
    return result;
}

QString GlobalPermissions::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    for (const Field &field : s_fields)
        builder.addString(QLatin1String(field.name) + QStringLiteral(".name()"), (this->*field.member).name());
    return builder.toString();
}

bool operator==(const GlobalPermissions &a, const GlobalPermissions &b)
{
    return a.m_canCreatePrivateRoom == b.m_canCreatePrivateRoom && a.m_canCreatePublicRoom == b.m_canCreatePublicRoom
        && a.m_canSeeOtherUsersPropertiesPersonalDetails == b.m_canSeeOtherUsersPropertiesPersonalDetails
        && a.m_canChangePassword == b.m_canChangePassword && a.m_uiCanSeeTaskBoard == b.m_uiCanSeeTaskBoard
        && a.m_uiCanSeeMeetingBoard == b.m_uiCanSeeMeetingBoard
        && a.m_canRenewWebApiAccessToken == b.m_canRenewWebApiAccessToken;
}

GlobalPermissions GlobalPermissions::merge(const QList<GlobalPermissions> &layers)
{
    GlobalPermissions result;
    for (const Field &field : s_fields) {
        PermissionStateChain chain;
        for (const GlobalPermissions &layer : layers)
            chain.append(layer.*field.member, false);
        result.*field.member = chain.result();
    }
    return result;
}
