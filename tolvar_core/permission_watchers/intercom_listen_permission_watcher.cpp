/*
 * Decides whether a user may listen to a room's intercom, from one flag of the effective room
 * permissions.
 */
#include "permission_watchers/intercom_listen_permission_watcher.h"

#include "permission_watchers/effective_permissions.h"

IntercomListenPermissionWatcher::IntercomListenPermissionWatcher(qint64 roomId, qint64 userId, Engine *engine,
                                                                 QObject *parent)
    : PermissionWatcher(userId, engine, parent)
    , m_roomId(roomId)
{
    updatePermission();
}

PermissionWatcher *IntercomListenPermissionWatcher::clone(QObject *parent) const
{
    return new IntercomListenPermissionWatcher(m_roomId, userId(), engine(), parent);
}

Permission IntercomListenPermissionWatcher::determinePermission() const
{
    // The effective flags already include the dependency on UseIntercom, so it needs no test here;
    // a non-member gets Denied.
    return Permission(effectiveRoomPermissions(userId(), m_roomId, engine()).canIntercomListen()
                          == PermissionState::Granted,
                      QString());
}
