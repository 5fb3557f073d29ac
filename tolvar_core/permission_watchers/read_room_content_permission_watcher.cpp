/*
 * Grants reading for as long as the user has a relation to the room. Moderator role, user status
 * and room permissions are not consulted, so an ordinary member and a moderator get the same
 * answer.
 */
#include "permission_watchers/read_room_content_permission_watcher.h"

#include "engine/engine_util.h"
#include "persistent_data_entities/user_to_room_relation.h"

ReadRoomContentPermissionWatcher::ReadRoomContentPermissionWatcher(qint64 roomId, qint64 userId, Engine *engine,
                                                                   QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_roomId(roomId)
{
    // Runs the rule only now that m_roomId is set.
    updatePermission();
}

PermissionWatcher *ReadRoomContentPermissionWatcher::clone(QObject *parent) const
{
    return new ReadRoomContentPermissionWatcher(m_roomId, userId(), engine(), parent);
}

Permission ReadRoomContentPermissionWatcher::determinePermission() const
{
    if (findRelation(userId(), m_roomId).isNull())
        return Permission::denied(userToRoomRelationNotFoundText(userId(), m_roomId));
    return Permission::granted();
}
