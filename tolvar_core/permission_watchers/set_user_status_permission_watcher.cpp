/*
 * Decides whether an active administrator may move another user from his current status to
 * m_newStatus. Two separate conditions apply to the current status: the list given at construction
 * must contain it, and the status itself must allow the transition. The refusals about the status
 * name the values involved, so they can be told apart.
 */
#include "permission_watchers/set_user_status_permission_watcher.h"

#include "engine/engine_util.h"
#include "persistent_data_entities/user.h"

SetUserStatusPermissionWatcher::SetUserStatusPermissionWatcher(qint64 targetUserId,
                                                               const QVector<UserStatus> &allowedCurrentStatuses,
                                                               UserStatus newStatus, qint64 userId, Engine *engine,
                                                               QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_targetUserId(targetUserId)
    , m_allowedCurrentStatuses(allowedCurrentStatuses)
    , m_newStatus(newStatus)
{
    updatePermission();
}

PermissionWatcher *SetUserStatusPermissionWatcher::clone(QObject *parent) const
{
    return new SetUserStatusPermissionWatcher(m_targetUserId, m_allowedCurrentStatuses, m_newStatus, userId(), engine(),
                                              parent);
}

Permission SetUserStatusPermissionWatcher::determinePermission() const
{
    if (!isRequesterActiveAdmin())
        return Permission::denied();
    if (m_targetUserId == userId())
        return Permission::denied(QStringLiteral("You can't set user status for yourself."));
    const User target = findUser(m_targetUserId);
    if (target.isNull())
        return Permission::denied(userNotFoundText(m_targetUserId));
    const UserStatus current = target.status();
    // An empty list refuses every status, since contains() then finds nothing.
    if (!m_allowedCurrentStatuses.contains(current))
        return Permission::denied(QStringLiteral("Wrong current UserStatus: ") + current.name());
    // The list names where a change may start and says nothing of where it leads, so the pair of
    // old and new status is checked here.
    if (current.isTransitionAllowed(UserStatus::Value(m_newStatus.value())))
        return Permission::granted();
    return Permission::denied(QStringLiteral("Wrong user status transition for user ") + target.displayName()
                              + QStringLiteral(": from ") + current.name() + QStringLiteral(" to ")
                              + m_newStatus.name());
}
