#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may open a private room with another user; an other user id of -1
// asks only whether the requester may create private rooms at all.
class CreatePrivateRoomPermissionWatcher : public PermissionWatcher {
public:
    CreatePrivateRoomPermissionWatcher(qint64 otherUserId, qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_otherUserId;
};
