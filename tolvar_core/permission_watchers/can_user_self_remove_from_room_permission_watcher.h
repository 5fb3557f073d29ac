/*
 * Declares a watcher for one requester and one room; m_roomId is the only field added to the base,
 * and clone takes just the new parent.
 */
#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Whether the requester may leave a public room unaided.
class CanUserSelfRemoveFromRoomPermissionWatcher : public PermissionWatcher {
public:
    CanUserSelfRemoveFromRoomPermissionWatcher(qint64 roomId, qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
};
