#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may read a room's messages and attachments: its members.
class ReadRoomContentPermissionWatcher : public PermissionWatcher {
public:
    ReadRoomContentPermissionWatcher(qint64 roomId, qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
};
