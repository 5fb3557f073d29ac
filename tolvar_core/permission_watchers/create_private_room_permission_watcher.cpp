/*
 * Decides whether a user may open a private room, either with a named user or, for the id -1, in
 * general. The checks run in a fixed order and the first that settles the matter ends the
 * decision, so moving one changes who is granted.
 */
#include "permission_watchers/create_private_room_permission_watcher.h"

#include "engine/engine.h"
#include "engine/room_engine.h"
#include "permission_watchers/effective_permissions.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user.h"

CreatePrivateRoomPermissionWatcher::CreatePrivateRoomPermissionWatcher(qint64 otherUserId, qint64 userId,
                                                                       Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_otherUserId(otherUserId)
{
    updatePermission();
}

PermissionWatcher *CreatePrivateRoomPermissionWatcher::clone(QObject *parent) const
{
    return new CreatePrivateRoomPermissionWatcher(m_otherUserId, userId(), engine(), parent);
}

Permission CreatePrivateRoomPermissionWatcher::determinePermission() const
{
    if (m_otherUserId == userId())
        return Permission::denied(QStringLiteral("Private chat with yourself"));
    const User user = requester();
    if (const std::optional<Permission> refusal = inactiveRequesterRefusal(user))
        return *refusal;
    // Comes before the permission flag and the search for an existing room, so neither of them
    // refuses an administrator.
    if (user.isAdmin())
        return Permission::granted();
    if (effectiveGlobalPermissions(userId(), engine()).canCreatePrivateRoom() != PermissionState::Granted)
        return Permission::denied();
    // No other user named: the right to create private rooms decides.
    if (m_otherUserId == -1)
        return Permission::granted();
    // A non-null room means the two users already share one, so another is refused.
    if (!engine()->roomEngine()->findPrivateRoomByUserIds(userId(), m_otherUserId).isNull())
        return Permission::denied();
    return Permission::granted();
}
