/*
 * Decides whether a user may moderate a public room. The requester, the room, the membership and
 * the room type are checked in that order, each with its own refusal, and only then do moderator
 * or administrator rights count.
 */
#include "permission_watchers/moderate_public_room_permission_watcher.h"

#include "engine/engine_util.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_to_room_relation.h"

ModeratePublicRoomPermissionWatcher::ModeratePublicRoomPermissionWatcher(qint64 roomId, qint64 userId, Engine *engine,
                                                                         QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *ModeratePublicRoomPermissionWatcher::clone(QObject *parent) const
{
    return new ModeratePublicRoomPermissionWatcher(m_roomId, userId(), engine(), parent);
}

Permission ModeratePublicRoomPermissionWatcher::determinePermission() const
{
    const User user = requester();
    if (const std::optional<Permission> refusal = inactiveRequesterRefusal(user))
        return *refusal;
    const Room room = findRoom(m_roomId);
    if (room.isNull())
        return Permission::denied(roomNotFoundText(m_roomId));
    // Checked before any administrator right, so an administrator outside the room is refused
    // here, unlike in DeleteRoomPermissionWatcher.
    const UserToRoomRelation relation = findRelation(userId(), m_roomId);
    if (relation.isNull())
        return Permission::denied(userToRoomRelationNotFoundText(userId(), m_roomId));
    // A private room is refused whatever rights the member holds.
    if (room.roomType() != RoomType::Public)
        return Permission::denied(QStringLiteral("The meeting room type expected."));
    // Either right is enough, but both apply only to a member of the room.
    if (relation.properties().isModerator() || isActiveAdmin(user))
        return Permission::granted();
    return Permission::denied(QStringLiteral("Moderator or admin rights required"));
}
