/*
 * Declares a watcher for one requester and one room. AddUserToPublicRoomPermissionWatcher builds
 * one as a local object and reads its permission to judge joining unaided.
 */
#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Whether the requester may join a public room unaided.
class CanUserSelfAddToRoomPermissionWatcher : public PermissionWatcher {
public:
    CanUserSelfAddToRoomPermissionWatcher(qint64 roomId, qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
};
