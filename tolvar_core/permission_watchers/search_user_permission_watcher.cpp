/*
 * Turns the requester's state and the server-wide basic permissions into one answer about
 * searching users. An inactive requester is refused before the administrator check, so the role
 * alone does not help him, and for the others the right to create rooms decides.
 */
#include "permission_watchers/search_user_permission_watcher.h"

#include "engine/engine.h"
#include "engine/server_property_engine.h"
#include "persistent_data_entities/global_permissions.h"
#include "persistent_data_entities/user.h"

SearchUserPermissionWatcher::SearchUserPermissionWatcher(qint64 userId, Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
{
    updatePermission();
}

PermissionWatcher *SearchUserPermissionWatcher::clone(QObject *parent) const
{
    return new SearchUserPermissionWatcher(userId(), engine(), parent);
}

Permission SearchUserPermissionWatcher::determinePermission() const
{
    const User user = requester();
    if (const std::optional<Permission> refusal = inactiveRequesterRefusal(user))
        return *refusal;
    if (user.isAdmin())
        return Permission::granted();
    // The basic layer alone: a personal refusal does not hide other users.
    const GlobalPermissions basic = engine()->serverPropertyEngine()->basicGlobalPermissions();
    // One kind of room not denied is enough: private Denied and public Granted passes, Denied for
    // both refuses.
    if (basic.canCreatePrivateRoom() != PermissionState::Denied
        || basic.canCreatePublicRoom() != PermissionState::Denied)
        return Permission::granted();
    return Permission::denied(QStringLiteral("Denied in PermissionConfig."));
}
