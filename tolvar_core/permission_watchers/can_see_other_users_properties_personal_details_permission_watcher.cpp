/*
 * Decides whether the requester gets to see personal details of other users. Active administrators
 * pass at once; for the rest the effective global permissions are read.
 */
#include "permission_watchers/can_see_other_users_properties_personal_details_permission_watcher.h"

#include "permission_watchers/effective_permissions.h"

CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher::CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher(
    qint64 userId, Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
{
    updatePermission();
}

PermissionWatcher *CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher::clone(QObject *parent) const
{
    return new CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher(userId(), engine(), parent);
}

Permission CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher::determinePermission() const
{
    if (isRequesterActiveAdmin())
        return Permission::granted();
    // No target user enters the decision, so one answer holds for all other users. Anything but
    // Granted becomes a denial without a text.
    return Permission(effectiveGlobalPermissions(userId(), engine()).canSeeOtherUsersPropertiesPersonalDetails()
                          == PermissionState::Granted,
                      QString());
}
