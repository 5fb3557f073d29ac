/*
 * Decides whether the requester may set the password of the target user. An active administrator
 * passes for any target, and everybody else must exist and be the target himself; then a forced
 * change passes at once and otherwise the effective global permission decides.
 */
#include "permission_watchers/set_user_password_permission_watcher.h"

#include "permission_watchers/effective_permissions.h"
#include "persistent_data_entities/user.h"

SetUserPasswordPermissionWatcher::SetUserPasswordPermissionWatcher(qint64 targetUserId, qint64 userId, Engine *engine,
                                                                   QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_targetUserId(targetUserId)
{
    updatePermission();
}

PermissionWatcher *SetUserPasswordPermissionWatcher::clone(QObject *parent) const
{
    return new SetUserPasswordPermissionWatcher(m_targetUserId, userId(), engine(), parent);
}

Permission SetUserPasswordPermissionWatcher::determinePermission() const
{
    const User user = requester();
    if (isActiveAdmin(user))
        return Permission::granted();
    if (m_targetUserId != userId() || user.isNull())
        return Permission::denied();
    // Tested before the permission, or a user forced to change his password could be denied the
    // change.
    if (user.properties().isUserForcedToChangeItsPassword())
        return Permission::granted();
    return Permission(effectiveGlobalPermissions(userId(), engine()).canChangePassword() == PermissionState::Granted,
                      QString());
}
