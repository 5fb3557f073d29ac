/*
 * Answers from a single effective room flag whether a user may share his screen in a room.
 */
#include "permission_watchers/share_screen_permission_watcher.h"

#include "permission_watchers/effective_permissions.h"

ShareScreenPermissionWatcher::ShareScreenPermissionWatcher(qint64 roomId, qint64 userId, Engine *engine,
                                                           QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *ShareScreenPermissionWatcher::clone(QObject *parent) const
{
    return new ShareScreenPermissionWatcher(m_roomId, userId(), engine(), parent);
}

Permission ShareScreenPermissionWatcher::determinePermission() const
{
    // No role or membership is checked here; effectiveRoomPermissions() has to account for both. A
    // state other than Granted refuses, without a text.
    return Permission(
        effectiveRoomPermissions(userId(), m_roomId, engine()).canShareScreen() == PermissionState::Granted, QString());
}
