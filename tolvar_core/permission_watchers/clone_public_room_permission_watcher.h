#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/create_public_room_permission_watcher.h"

// Who may clone a public room: a member who may create public rooms.
class ClonePublicRoomPermissionWatcher : public CreatePublicRoomPermissionWatcher {
public:
    ClonePublicRoomPermissionWatcher(qint64 roomId, qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
};
