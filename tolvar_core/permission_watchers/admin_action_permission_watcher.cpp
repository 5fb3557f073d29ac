/*
 * Grants server administration to active administrators and denies everyone else with a stated
 * reason. Only the requester counts, so clone passes on nothing but his id and the engine.
 */
#include "permission_watchers/admin_action_permission_watcher.h"

AdminActionPermissionWatcher::AdminActionPermissionWatcher(qint64 userId, Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
{
    updatePermission();
}

PermissionWatcher *AdminActionPermissionWatcher::clone(QObject *parent) const
{
    return new AdminActionPermissionWatcher(userId(), engine(), parent);
}

Permission AdminActionPermissionWatcher::determinePermission() const
{
    if (isRequesterActiveAdmin())
        return Permission::granted();
    return Permission::denied(QStringLiteral("Admin rights required"));
}
