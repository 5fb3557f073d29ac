/*
 * Answers for one user and one room, both given at construction; another room needs another
 * watcher.
 */
#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may watch a room's intercom camera video.
class IntercomWatchVideoPermissionWatcher : public PermissionWatcher {
public:
    IntercomWatchVideoPermissionWatcher(qint64 roomId, qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    // Passed on by clone() and read at each decision.
    qint64 m_roomId;
};
