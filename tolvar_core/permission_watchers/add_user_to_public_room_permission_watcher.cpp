/*
 * Decides whether the requester may put the target user into a public room. Two other watchers,
 * built on the stack for the same room and requester, supply the rights; a look for an existing
 * membership follows.
 */
#include "permission_watchers/add_user_to_public_room_permission_watcher.h"

#include "permission_watchers/can_user_self_add_to_room_permission_watcher.h"
#include "permission_watchers/moderate_public_room_permission_watcher.h"
#include "persistent_data_entities/user_to_room_relation.h"

AddUserToPublicRoomPermissionWatcher::AddUserToPublicRoomPermissionWatcher(qint64 targetUserId, qint64 roomId,
                                                                           qint64 userId, Engine *engine,
                                                                           QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_targetUserId(targetUserId)
    , m_roomId(roomId)
{
    // Has to stay in this body: during the base constructor a virtual call would not reach this
    // class's determinePermission, and the ids would be unset.
    updatePermission();
}

PermissionWatcher *AddUserToPublicRoomPermissionWatcher::clone(QObject *parent) const
{
    return new AddUserToPublicRoomPermissionWatcher(m_targetUserId, m_roomId, userId(), engine(), parent);
}

// With unaided joining granted and no other rights, requester 5 may add target 5 but is denied for
// target 7.
Permission AddUserToPublicRoomPermissionWatcher::determinePermission() const
{
    const ModeratePublicRoomPermissionWatcher moderate(m_roomId, userId(), engine());
    const CanUserSelfAddToRoomPermissionWatcher selfAdd(m_roomId, userId(), engine());
    // Joining unaided lets a user add himself, not others; an active
    // administrator need not be a member to add anyone.
    if (!moderate.permission().isGranted()
        && !(selfAdd.permission().isGranted() && (m_targetUserId == userId() || isRequesterActiveAdmin())))
        return Permission::denied();
    // Comes after the rights test, so a requester without rights gets the plain denial and is not
    // told that the target is a member.
    if (!findRelation(m_targetUserId, m_roomId).isNull())
        return Permission::denied(QStringLiteral("User already in room"));
    return Permission::granted();
}
