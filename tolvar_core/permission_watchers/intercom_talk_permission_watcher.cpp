/*
 * Decides whether a user may talk in a room's intercom, from one flag of the effective room
 * permissions.
 */
#include "permission_watchers/intercom_talk_permission_watcher.h"

#include "permission_watchers/effective_permissions.h"

IntercomTalkPermissionWatcher::IntercomTalkPermissionWatcher(qint64 roomId, qint64 userId, Engine *engine,
                                                             QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *IntercomTalkPermissionWatcher::clone(QObject *parent) const
{
    return new IntercomTalkPermissionWatcher(m_roomId, userId(), engine(), parent);
}

Permission IntercomTalkPermissionWatcher::determinePermission() const
{
    // A personal grant of this flag is not enough by itself: with UseIntercom refused, the
    // effective value is Denied.
    return Permission(effectiveRoomPermissions(userId(), m_roomId, engine()).canIntercomTalk()
                          == PermissionState::Granted,
                      QString());
}
