#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may delete a room or clear its history: an active administrator, any
// member of a private room, a moderator of a public one.
class DeleteRoomPermissionWatcher : public PermissionWatcher {
public:
    DeleteRoomPermissionWatcher(qint64 roomId, qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
};
