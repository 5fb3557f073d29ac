/*
 * Decides whether the requester may clone a room by putting conditions on the source room in front
 * of the inherited rule for creating public rooms. The first condition that fails supplies the
 * denial text.
 */
#include "permission_watchers/clone_public_room_permission_watcher.h"

#include "engine/engine_util.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user_to_room_relation.h"

ClonePublicRoomPermissionWatcher::ClonePublicRoomPermissionWatcher(qint64 roomId, qint64 userId, Engine *engine,
                                                                   QObject *parent)
    : CreatePublicRoomPermissionWatcher(userId, engine, parent, Undecided())
    , m_roomId(roomId)
{
    // The base constructor runs before m_roomId is set and cannot reach this class's override, so
    // the decision is taken here.
    updatePermission();
}

PermissionWatcher *ClonePublicRoomPermissionWatcher::clone(QObject *parent) const
{
    return new ClonePublicRoomPermissionWatcher(m_roomId, userId(), engine(), parent);
}

Permission ClonePublicRoomPermissionWatcher::determinePermission() const
{
    const Room room = findRoom(m_roomId);
    if (room.isNull())
        return Permission::denied(roomNotFoundText(m_roomId));
    if (room.roomType() != RoomType::Public)
        return Permission::denied(QStringLiteral("Only Public room can be cloned"));
    if (findRelation(userId(), m_roomId).isNull())
        return Permission::denied(userToRoomRelationNotFoundText(userId(), m_roomId));
    // The qualified name calls the base rule; without it the method would call itself endlessly.
    return CreatePublicRoomPermissionWatcher::determinePermission();
}
