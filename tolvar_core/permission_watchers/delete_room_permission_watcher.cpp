/*
 * Decides whether a user may delete a room. The requester has to pass the inactive check and the
 * room has to exist before any right is weighed; then administrator, private-room member and
 * moderator are tried in turn.
 */
#include "permission_watchers/delete_room_permission_watcher.h"

#include "engine/engine_util.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"

DeleteRoomPermissionWatcher::DeleteRoomPermissionWatcher(qint64 roomId, qint64 userId, Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *DeleteRoomPermissionWatcher::clone(QObject *parent) const
{
    return new DeleteRoomPermissionWatcher(m_roomId, userId(), engine(), parent);
}

Permission DeleteRoomPermissionWatcher::determinePermission() const
{
    const User user = requester();
    if (const std::optional<Permission> refusal = inactiveRequesterRefusal(user))
        return *refusal;
    const Room room = findRoom(m_roomId);
    if (room.isNull())
        return Permission::denied(roomNotFoundText(m_roomId));
    // Stands before the membership lookup, so an active administrator needs no relation to the
    // room.
    if (isActiveAdmin(user))
        return Permission::granted();
    const UserToRoomRelation relation = findRelation(userId(), m_roomId);
    if (relation.isNull())
        return Permission::denied(userToRoomRelationNotFoundText(userId(), m_roomId));
    // The relation is known to exist here, so in a private room membership alone is enough.
    if (room.roomType() == RoomType::Private || relation.properties().isModerator())
        return Permission::granted();
    return Permission::denied();
}
