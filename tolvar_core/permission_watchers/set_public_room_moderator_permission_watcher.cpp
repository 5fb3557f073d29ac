/*
 * Decides whether the requester may switch a member's moderator flag in one room to the wanted
 * value. The requester's own membership and role are checked first, then the room and its type,
 * then the target, so the first failing condition supplies the reason. Granting the role ends
 * there, while taking it away also needs another moderator in the room.
 */
#include "permission_watchers/set_public_room_moderator_permission_watcher.h"

#include "engine/engine.h"
#include "engine/engine_util.h"
#include "engine/user_to_room_relation_engine.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user_to_room_relation.h"

SetPublicRoomModeratorPermissionWatcher::SetPublicRoomModeratorPermissionWatcher(qint64 roomId, qint64 targetUserId,
                                                                                 bool isModerator, qint64 userId,
                                                                                 Engine *engine, QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_roomId(roomId)
    , m_targetUserId(targetUserId)
    , m_isModerator(isModerator)
{
    updatePermission();
}

PermissionWatcher *SetPublicRoomModeratorPermissionWatcher::clone(QObject *parent) const
{
    return new SetPublicRoomModeratorPermissionWatcher(m_roomId, m_targetUserId, m_isModerator, userId(), engine(),
                                                       parent);
}

Permission SetPublicRoomModeratorPermissionWatcher::determinePermission() const
{
    // Membership is required of administrators too, as this check stands before the role check.
    const UserToRoomRelation relation = findRelation(userId(), m_roomId);
    if (relation.isNull())
        return Permission::denied(userToRoomRelationNotFoundText(userId(), m_roomId));
    if (!isRequesterActiveAdmin() && !relation.properties().isModerator())
        return Permission::denied(QStringLiteral("Room moderator or Admin privilege required"));
    const Room room = findRoom(m_roomId);
    if (room.isNull())
        return Permission::denied(roomNotFoundText(m_roomId));
    if (room.roomType() == RoomType::Private)
        return Permission::denied(QStringLiteral("Cannot set moderator for private room."));
    const UserToRoomRelation target = findRelation(m_targetUserId, m_roomId);
    if (target.isNull())
        return Permission::denied(userToRoomRelationNotFoundText(m_targetUserId, m_roomId));
    // Setting the value the target already has is refused, so past this point the request is a
    // real change.
    if (target.properties().isModerator() == m_isModerator)
        return Permission::denied(m_isModerator ? QStringLiteral("The target user is already moderator")
                                                : QStringLiteral("The target user is already not moderator"));
    if (m_isModerator)
        return Permission::granted();
    // One moderator other than the target is enough. With moderators 7 and 9 and target 7 the loop
    // grants at 9; with 7 alone it ends without a match and the request is refused.
    for (qint64 moderatorId : engine()->userToRoomRelationEngine()->moderatorUserIdsByRoomId(m_roomId)) {
        if (moderatorId != m_targetUserId)
            return Permission::granted();
    }
    return Permission::denied(QStringLiteral("Cannot disable the last moderator in this room."));
}
