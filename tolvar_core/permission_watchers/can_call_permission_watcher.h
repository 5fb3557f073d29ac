#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may ring a member of a room: both directions of the intercom for the
// caller and, in a private room, for every other member; the callee must
// belong to the room.
class CanCallPermissionWatcher : public PermissionWatcher {
public:
    CanCallPermissionWatcher(qint64 roomId, qint64 calleeUserId, qint64 userId, Engine *engine,
                             QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
    qint64 m_calleeUserId;
};
