/*
 * Decides whether the requester may take himself out of a room. The room must exist and be public;
 * after that, being its moderator, being an active administrator or the room's own setting is
 * enough.
 */
#include "permission_watchers/can_user_self_remove_from_room_permission_watcher.h"

#include "engine/engine_util.h"
#include "persistent_data_entities/room.h"

CanUserSelfRemoveFromRoomPermissionWatcher::CanUserSelfRemoveFromRoomPermissionWatcher(qint64 roomId, qint64 userId,
                                                                                       Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *CanUserSelfRemoveFromRoomPermissionWatcher::clone(QObject *parent) const
{
    return new CanUserSelfRemoveFromRoomPermissionWatcher(m_roomId, userId(), engine(), parent);
}

Permission CanUserSelfRemoveFromRoomPermissionWatcher::determinePermission() const
{
    const Room room = findRoom(m_roomId);
    // Must precede the type and property tests, which would otherwise judge a null room.
    if (room.isNull())
        return Permission::denied(roomNotFoundText(m_roomId));
    if (room.roomType() != RoomType::Public)
        return Permission::denied(QStringLiteral("Only RoomType::Public is allowed"));
    // One of the three suffices, so a moderator may leave even when the room's setting does not
    // let others do so.
    if (isRoomModerator(m_roomId) || isRequesterActiveAdmin() || room.properties().canUserSelfRemoveFromThisRoom())
        return Permission::granted();
    return Permission::denied();
}
