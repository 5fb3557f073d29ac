#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may change a public room's settings: its moderators and active
// administrators among its members.
class ModeratePublicRoomPermissionWatcher : public PermissionWatcher {
public:
    ModeratePublicRoomPermissionWatcher(qint64 roomId, qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
};
