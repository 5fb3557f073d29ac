/*
 * Decides whether a user may create a public room: an active administrator may, and another active
 * user needs the effective global flag. One constructor decides at once, the other leaves the
 * decision to a subclass.
 */
#include "permission_watchers/create_public_room_permission_watcher.h"

#include "engine/engine_util.h"
#include "permission_watchers/effective_permissions.h"
#include "persistent_data_entities/user.h"

CreatePublicRoomPermissionWatcher::CreatePublicRoomPermissionWatcher(qint64 userId, Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
{
    updatePermission();
}

// Skips updatePermission() because a virtual call made from here would reach this class's
// determinePermission(), not the subclass's. The subclass has to call it in its own constructor.
CreatePublicRoomPermissionWatcher::CreatePublicRoomPermissionWatcher(qint64 userId, Engine *engine, QObject *parent,
                                                                     Undecided)
    : PermissionWatcher(userId, engine, parent)
{
}

PermissionWatcher *CreatePublicRoomPermissionWatcher::clone(QObject *parent) const
{
    return new CreatePublicRoomPermissionWatcher(userId(), engine(), parent);
}

Permission CreatePublicRoomPermissionWatcher::determinePermission() const
{
    const User user = requester();
    // A missing user gets a text of its own, before the status is read.
    if (user.isNull())
        return Permission::denied(userNotFoundText(userId()));
    if (user.status() != UserStatus::Active)
        return Permission::denied(QStringLiteral("User status must be active."));
    if (user.isAdmin())
        return Permission::granted();
    if (effectiveGlobalPermissions(userId(), engine()).canCreatePublicRoom() == PermissionState::Granted)
        return Permission::granted();
    return Permission::denied(QStringLiteral("Denied by permission settings."));
}
