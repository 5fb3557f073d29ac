/*
 * Decides whether the requester may call another member through a room. The caller's intercom
 * rights are tested first, then the callee's membership and, in a private room, the rights of the
 * remaining members. canListenAndTalk judges both the caller and those members.
 */
#include "permission_watchers/can_call_permission_watcher.h"

#include "engine/engine.h"
#include "engine/engine_util.h"
#include "engine/user_to_room_relation_engine.h"
#include "permission_watchers/effective_permissions.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "persistent_data_entities/user_to_room_relation_list.h"

namespace {

// True only when both directions are exactly Granted; any other state of either one counts as a
// refusal.
bool canListenAndTalk(qint64 userId, qint64 roomId, Engine *engine)
{
    const RoomPermissions permissions = effectiveRoomPermissions(userId, roomId, engine);
    return permissions.canIntercomListen() == PermissionState::Granted
           && permissions.canIntercomTalk() == PermissionState::Granted;
}

} // namespace

CanCallPermissionWatcher::CanCallPermissionWatcher(qint64 roomId, qint64 calleeUserId, qint64 userId, Engine *engine,
                                                   QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_roomId(roomId)
    , m_calleeUserId(calleeUserId)
{
    updatePermission();
}

PermissionWatcher *CanCallPermissionWatcher::clone(QObject *parent) const
{
    return new CanCallPermissionWatcher(m_roomId, m_calleeUserId, userId(), engine(), parent);
}

Permission CanCallPermissionWatcher::determinePermission() const
{
    // Also refuses a missing room and a room the caller is not in.
    if (!canListenAndTalk(userId(), m_roomId, engine()))
        return Permission::denied();
    // The room is the caller's way to the callee, so the callee must be in it.
    if (findRelation(m_calleeUserId, m_roomId).isNull())
        return Permission::denied(userToRoomRelationNotFoundText(m_calleeUserId, m_roomId));
    // Outside private rooms the callee's own intercom rights are not looked at; his membership is
    // enough.
    if (findRoom(m_roomId).roomType() != RoomType::Private)
        return Permission::granted();
    for (const UserToRoomRelation &relation :
         engine()->userToRoomRelationEngine()->selectUserToRoomRelationsByRoomId(m_roomId)) {
        // The caller passed this test above and is skipped; the callee is covered as one of the
        // members. In a room of 3, 5 and 8 with caller 3, a missing talk right of 8 refuses the
        // call to 5 as well.
        if (relation.userId() != userId() && !canListenAndTalk(relation.userId(), m_roomId, engine()))
            return Permission::denied();
    }
    return Permission::granted();
}
