/*
 * Implements a set of three-state rights whose whole-set operations run over one table of member
 * pointers, s_fields. Filling, writing, reading, comparing, merging and printing pass that table
 * to shared templates or loop over it, so a right left out of it would be skipped by them all.
 * Reading accepts two byte forms and tries the older list before the map.
 */
#include "persistent_data_entities/global_permissions.h"

#include <QDebug>

#include "vudov_core/arg_list.h"
#include "vudov_core/to_string_builder.h"

#include "persistent_data_entities/impl/permission_fields.h"

// The row index plus one is the stored key: m_canChangePassword at index 3 is key 4. Reordering
// rows or inserting one in the middle would make stored bytes assign states to the wrong rights,
// so a new right belongs at the end, together with a larger FieldCount. A count larger than the
// number of rows would leave null member pointers that the loops then dereference.
const GlobalPermissions::Field GlobalPermissions::s_fields[GlobalPermissions::FieldCount] = {
    {&GlobalPermissions::m_canCreatePrivateRoom, "m_canCreatePrivateRoom"},
    {&GlobalPermissions::m_canCreatePublicRoom, "m_canCreatePublicRoom"},
    {&GlobalPermissions::m_canSeeOtherUsersPropertiesPersonalDetails, "m_canSeeOtherUsersPropertiesPersonalDetails"},
    {&GlobalPermissions::m_canChangePassword, "m_canChangePassword"},
    {&GlobalPermissions::m_uiCanSeeTaskBoard, "m_uiCanSeeTaskBoard"},
    {&GlobalPermissions::m_uiCanSeeMeetingBoard, "m_uiCanSeeMeetingBoard"},
    {&GlobalPermissions::m_canRenewWebApiAccessToken, "m_canRenewWebApiAccessToken"},
};

GlobalPermissions::GlobalPermissions() = default;

GlobalPermissions::GlobalPermissions(PermissionState canCreatePrivateRoom, PermissionState canCreatePublicRoom,
                                     PermissionState canSeeOtherUsersPropertiesPersonalDetails,
                                     PermissionState canChangePassword, PermissionState uiCanSeeTaskBoard,
                                     PermissionState uiCanSeeMeetingBoard, PermissionState canRenewWebApiAccessToken)
    : m_canCreatePrivateRoom(canCreatePrivateRoom)
    , m_canCreatePublicRoom(canCreatePublicRoom)
    , m_canSeeOtherUsersPropertiesPersonalDetails(canSeeOtherUsersPropertiesPersonalDetails)
    , m_canChangePassword(canChangePassword)
    , m_uiCanSeeTaskBoard(uiCanSeeTaskBoard)
    , m_uiCanSeeMeetingBoard(uiCanSeeMeetingBoard)
    , m_canRenewWebApiAccessToken(canRenewWebApiAccessToken)
{
}

const GlobalPermissions &GlobalPermissions::allGranted()
{
    // Built on the first call, which C++ makes thread-safe for local statics, and shared by
    // reference afterwards.
    static const GlobalPermissions instance =
        persistent_data_entities_impl::filledWith(s_fields, PermissionState::Granted);
    return instance;
}

const GlobalPermissions &GlobalPermissions::allDenied()
{
    static const GlobalPermissions instance =
        persistent_data_entities_impl::filledWith(s_fields, PermissionState::Denied);
    return instance;
}

QByteArray GlobalPermissions::toByteArray() const
{
    return persistent_data_entities_impl::toByteArray(s_fields, *this);
}

bool GlobalPermissions::fromByteArray(const QByteArray &bytes, GlobalPermissions *out)
{
    // The old form: an ArgList whose first two elements are Bools (private
    // and public room creation), everything else granted. An ArgMap never
    // matches, as its first element is an Int16 key.
    ArgList list;
    bool canCreatePrivate = false;
    bool canCreatePublic = false;
    // Both elements must read as Bools; if any step fails, the bytes go to the map reader below.
    if (ArgList::fromByteArray(bytes, &list) && list.getBool(0, &canCreatePrivate)
        && list.getBool(1, &canCreatePublic)) {
        // Stored false and true give private Denied, public Granted and the other five rights
        // Granted.
        GlobalPermissions old = persistent_data_entities_impl::filledWith(s_fields, PermissionState::Granted);
        old.m_canCreatePrivateRoom = canCreatePrivate ? PermissionState::Granted : PermissionState::Denied;
        old.m_canCreatePublicRoom = canCreatePublic ? PermissionState::Granted : PermissionState::Denied;
        *out = old;
        return true;
    }
    return persistent_data_entities_impl::readMap(s_fields, bytes, out);
}

GlobalPermissions GlobalPermissions::fromByteArray(const QByteArray &bytes)
{
    // Starts with the default state, which a failed read leaves alone, so the returned bool can be
    // ignored here.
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
    return persistent_data_entities_impl::equal(GlobalPermissions::s_fields, a, b);
}

GlobalPermissions GlobalPermissions::merge(const QList<GlobalPermissions> &layers)
{
    // The empty flag vector reads as false for each layer, so no layer is marked restrict-only. A
    // right that is Granted in the first layer and Inherited in the second comes out Granted.
    return persistent_data_entities_impl::merge(s_fields, layers, QVector<bool>());
}
