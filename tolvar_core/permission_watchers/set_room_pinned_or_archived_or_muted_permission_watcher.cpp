/*
 * Grants a user the personal pin, archive and mute settings of a room when both the room and his
 * membership in it are found. A missing one is logged as critical and refused without a text, so
 * the reason is in the log and not in the answer. The answer is computed at construction and again
 * when a membership of this room is updated.
 */
#include "permission_watchers/set_room_pinned_or_archived_or_muted_permission_watcher.h"

#include <QDebug>

#include "engine/engine_events.h"
#include "engine/engine_util.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user_to_room_relation.h"

SetRoomPinnedOrArchivedOrMutedPermissionWatcher::SetRoomPinnedOrArchivedOrMutedPermissionWatcher(qint64 roomId,
                                                                                                 qint64 userId,
                                                                                                 Engine *engine,
                                                                                                 QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *SetRoomPinnedOrArchivedOrMutedPermissionWatcher::clone(QObject *parent) const
{
    return new SetRoomPinnedOrArchivedOrMutedPermissionWatcher(m_roomId, userId(), engine(), parent);
}

Permission SetRoomPinnedOrArchivedOrMutedPermissionWatcher::determinePermission() const
{
    if (findRoom(m_roomId).isNull()) {
        qCritical().noquote() << roomNotFoundText(m_roomId);
        return Permission::denied();
    }
    if (findRelation(userId(), m_roomId).isNull()) {
        qCritical().noquote() << userToRoomRelationNotFoundText(userId(), m_roomId);
        return Permission::denied();
    }
    return Permission::granted();
}

void SetRoomPinnedOrArchivedOrMutedPermissionWatcher::onEngineEvent(const EngineEvent &event)
{
    // The type test must come before the cast to the derived event. The user is not compared, so
    // an update of another member's relation in the same room recomputes the answer too.
    if (event.type() == EngineEventType::UserToRoomRelationUpdatedEngineEvent
        && static_cast<const UserToRoomRelationUpdatedEngineEvent &>(event).roomId() == m_roomId)
        updatePermission();
}
