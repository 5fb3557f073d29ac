/*
 * Decides whether the requester may send a nudge in one room, from the canSendNudge state of his
 * effective room permissions.
 */
#include "permission_watchers/can_send_nudge_permission_watcher.h"

#include "permission_watchers/effective_permissions.h"

CanSendNudgePermissionWatcher::CanSendNudgePermissionWatcher(qint64 roomId, qint64 userId, Engine *engine,
                                                             QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *CanSendNudgePermissionWatcher::clone(QObject *parent) const
{
    return new CanSendNudgePermissionWatcher(m_roomId, userId(), engine(), parent);
}

Permission CanSendNudgePermissionWatcher::determinePermission() const
{
    // No separate test for administrators or membership is made here; what
    // effectiveRoomPermissions yields for the user and room decides, and only Granted passes.
    return Permission(effectiveRoomPermissions(userId(), m_roomId, engine()).canSendNudge() == PermissionState::Granted,
                      QString());
}
