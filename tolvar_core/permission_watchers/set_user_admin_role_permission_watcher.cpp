/*
 * Decides whether the requester may set another user's administrator flag to m_isAdmin. The checks
 * run from the requester to the target: his own active role, that the target is someone else, that
 * the target exists and that the flag would change.
 */
#include "permission_watchers/set_user_admin_role_permission_watcher.h"

#include "engine/engine_util.h"
#include "persistent_data_entities/user.h"

SetUserAdminRolePermissionWatcher::SetUserAdminRolePermissionWatcher(qint64 targetUserId, bool isAdmin, qint64 userId,
                                                                     Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_targetUserId(targetUserId)
    , m_isAdmin(isAdmin)
{
    updatePermission();
}

PermissionWatcher *SetUserAdminRolePermissionWatcher::clone(QObject *parent) const
{
    return new SetUserAdminRolePermissionWatcher(m_targetUserId, m_isAdmin, userId(), engine(), parent);
}

Permission SetUserAdminRolePermissionWatcher::determinePermission() const
{
    if (!isRequesterActiveAdmin())
        return Permission::denied();
    // Holds in both directions, so an administrator cannot drop his own role by this rule.
    if (m_targetUserId == userId())
        return Permission::denied(QStringLiteral("You can't enable or disable the admin role for yourself."));
    const User target = findUser(m_targetUserId);
    if (target.isNull())
        return Permission::denied(userNotFoundText(m_targetUserId));
    // With m_isAdmin true a target who is an administrator is refused, with false one who is not.
    if (target.isAdmin() == m_isAdmin)
        return Permission::denied(m_isAdmin ? QStringLiteral("The user already is admin")
                                            : QStringLiteral("The user already is not admin"));
    return Permission::granted();
}
