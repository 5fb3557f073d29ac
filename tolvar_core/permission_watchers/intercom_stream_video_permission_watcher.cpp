/*
 * Decides whether a user may stream camera video into a room's intercom, from one flag of the
 * effective room permissions.
 */
#include "permission_watchers/intercom_stream_video_permission_watcher.h"

#include "permission_watchers/effective_permissions.h"

IntercomStreamVideoPermissionWatcher::IntercomStreamVideoPermissionWatcher(qint64 roomId, qint64 userId, Engine *engine,
                                                                           QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *IntercomStreamVideoPermissionWatcher::clone(QObject *parent) const
{
    // The copy decides afresh from the same ids, so its answer can differ from this watcher's if
    // the data has changed.
    return new IntercomStreamVideoPermissionWatcher(m_roomId, userId(), engine(), parent);
}

Permission IntercomStreamVideoPermissionWatcher::determinePermission() const
{
    return Permission(effectiveRoomPermissions(userId(), m_roomId, engine()).canIntercomStreamVideo()
                          == PermissionState::Granted,
                      QString());
}
