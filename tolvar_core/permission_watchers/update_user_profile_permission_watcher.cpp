/*
 * Decides whether a user may change a profile, his own or another's. The constructor stores the
 * target and calls updatePermission(); determinePermission() refuses a missing or vanishing
 * account before it compares the requester with the target.
 */
#include "permission_watchers/update_user_profile_permission_watcher.h"

#include "engine/engine_util.h"
#include "persistent_data_entities/user.h"

UpdateUserProfilePermissionWatcher::UpdateUserProfilePermissionWatcher(qint64 targetUserId, qint64 userId,
                                                                       Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_targetUserId(targetUserId)
{
    updatePermission();
}

PermissionWatcher *UpdateUserProfilePermissionWatcher::clone(QObject *parent) const
{
    return new UpdateUserProfilePermissionWatcher(m_targetUserId, userId(), engine(), parent);
}

Permission UpdateUserProfilePermissionWatcher::determinePermission() const
{
    const User target = findUser(m_targetUserId);
    if (target.isNull())
        return Permission::denied(userNotFoundText(m_targetUserId));
    // Stands before the requester check, so that neither the user himself nor an administrator can
    // change an account during its deletion.
    if (target.status() == UserStatus::DeletionInProgress)
        return Permission::denied(QStringLiteral("User deletion is in progress."));
    return Permission(m_targetUserId == userId() || isRequesterActiveAdmin(), QString());
}
