#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "persistent_data_entities/permission_state.h"

namespace persistent_data_entities_impl {
template <class Set>
struct PermissionField;
}

// Seven server-wide rights of a user, each a three-state flag. Used as one
// layer of a stack (basic global permissions, then the user's own).
class GlobalPermissions {
public:
    static constexpr int FieldCount = 7;

    // Every right Inherited.
    GlobalPermissions();
    GlobalPermissions(PermissionState canCreatePrivateRoom, PermissionState canCreatePublicRoom,
                      PermissionState canSeeOtherUsersPropertiesPersonalDetails, PermissionState canChangePassword,
                      PermissionState uiCanSeeTaskBoard, PermissionState uiCanSeeMeetingBoard,
                      PermissionState canRenewWebApiAccessToken);

    const PermissionState &canCreatePrivateRoom() const { return m_canCreatePrivateRoom; }
    const PermissionState &canCreatePublicRoom() const { return m_canCreatePublicRoom; }
    const PermissionState &canSeeOtherUsersPropertiesPersonalDetails() const
    {
        return m_canSeeOtherUsersPropertiesPersonalDetails;
    }
    const PermissionState &canChangePassword() const { return m_canChangePassword; }
    const PermissionState &uiCanSeeTaskBoard() const { return m_uiCanSeeTaskBoard; }
    const PermissionState &uiCanSeeMeetingBoard() const { return m_uiCanSeeMeetingBoard; }
    const PermissionState &canRenewWebApiAccessToken() const { return m_canRenewWebApiAccessToken; }

    static const GlobalPermissions &allGranted();
    static const GlobalPermissions &allDenied();

    // An ArgMap of keys 1 to 7 (field order), each an Int8 state number.
    QByteArray toByteArray() const;
    // False (with a critical log line) when the bytes cannot be read; `out`
    // is then left as it was.
    static bool fromByteArray(const QByteArray &bytes, GlobalPermissions *out);
    // Every right Inherited when the bytes cannot be read.
    static GlobalPermissions fromByteArray(const QByteArray &bytes);

    QString toString() const;

    // The last layer that is not Inherited wins, right by right; an empty
    // stack gives every right Inherited.
    static GlobalPermissions merge(const QList<GlobalPermissions> &layers);

    friend bool operator==(const GlobalPermissions &a, const GlobalPermissions &b);
    friend bool operator!=(const GlobalPermissions &a, const GlobalPermissions &b) { return !(a == b); }

private:
    using Field = persistent_data_entities_impl::PermissionField<GlobalPermissions>;
    static const Field s_fields[FieldCount];

    PermissionState m_canCreatePrivateRoom;
    PermissionState m_canCreatePublicRoom;
    PermissionState m_canSeeOtherUsersPropertiesPersonalDetails;
    PermissionState m_canChangePassword;
    PermissionState m_uiCanSeeTaskBoard;
    PermissionState m_uiCanSeeMeetingBoard;
    PermissionState m_canRenewWebApiAccessToken;
};
