/*
 * Decides whether a user may watch camera video in a room's intercom, from one flag of the
 * effective room permissions.
 */
#include "permission_watchers/intercom_watch_video_permission_watcher.h"

#include "permission_watchers/effective_permissions.h"

IntercomWatchVideoPermissionWatcher::IntercomWatchVideoPermissionWatcher(qint64 roomId, qint64 userId, Engine *engine,
                                                                         QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_roomId(roomId)
{
    // Runs here and not in the base constructor, where this class's determinePermission() and
    // m_roomId are not yet in place.
    updatePermission();
}

PermissionWatcher *IntercomWatchVideoPermissionWatcher::clone(QObject *parent) const
{
    return new IntercomWatchVideoPermissionWatcher(m_roomId, userId(), engine(), parent);
}

Permission IntercomWatchVideoPermissionWatcher::determinePermission() const
{
    return Permission(effectiveRoomPermissions(userId(), m_roomId, engine()).canIntercomWatchVideo()
                          == PermissionState::Granted,
                      QString());
}
