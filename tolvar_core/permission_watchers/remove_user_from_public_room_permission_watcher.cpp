/*
 * Decides whether a user may be taken out of a public room, joining the answers of two other
 * watchers with its own checks of the target's membership and of the last moderator. The inner
 * watchers live only for one decision; this watcher's own event handling builds them anew each
 * time.
 */
#include "permission_watchers/remove_user_from_public_room_permission_watcher.h"

#include "engine/engine.h"
#include "engine/engine_util.h"
#include "engine/user_to_room_relation_engine.h"
#include "permission_watchers/can_user_self_remove_from_room_permission_watcher.h"
#include "permission_watchers/moderate_public_room_permission_watcher.h"
#include "persistent_data_entities/user_to_room_relation.h"

RemoveUserFromPublicRoomPermissionWatcher::RemoveUserFromPublicRoomPermissionWatcher(qint64 targetUserId, qint64 roomId,
                                                                                     qint64 userId, Engine *engine,
                                                                                     QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_targetUserId(targetUserId)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *RemoveUserFromPublicRoomPermissionWatcher::clone(QObject *parent) const
{
    return new RemoveUserFromPublicRoomPermissionWatcher(m_targetUserId, m_roomId, userId(), engine(), parent);
}

Permission RemoveUserFromPublicRoomPermissionWatcher::determinePermission() const
{
    const bool removesHimself = m_targetUserId == userId();
    // It decides while being constructed, so its permission can be read at once.
    const ModeratePublicRoomPermissionWatcher moderate(m_roomId, userId(), engine());
    // This comes before the target is looked up, so such a requester gets the same bare refusal
    // whether or not the target is a member.
    if (!moderate.permission().isGranted() && !removesHimself)
        return Permission::denied();
    const UserToRoomRelation target = findRelation(m_targetUserId, m_roomId);
    if (target.isNull())
        return Permission::denied(userToRoomRelationNotFoundText(m_targetUserId, m_roomId));
    // With one moderator, 1 < 2 refuses his removal; with two, either may go. A target who is no
    // moderator skips the count.
    if (target.properties().isModerator()
        && engine()->userToRoomRelationEngine()->moderatorUserIdsByRoomId(m_roomId).size() < 2)
        return Permission::denied(QStringLiteral("Removing last Moderator from Public Room is forbidden"));
    // Being allowed to moderate is not enough to remove oneself: the self-remove rule must grant
    // it too.
    if (removesHimself) {
        const CanUserSelfRemoveFromRoomPermissionWatcher selfRemove(m_roomId, userId(), engine());
        if (!selfRemove.permission().isGranted())
            return Permission::denied();
    }
    return Permission::granted();
}
