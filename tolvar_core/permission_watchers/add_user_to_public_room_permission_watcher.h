#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may add a user to a public room: a moderator or an active
// administrator anyone, a user the room lets join unaided himself.
class AddUserToPublicRoomPermissionWatcher : public PermissionWatcher {
public:
    AddUserToPublicRoomPermissionWatcher(qint64 targetUserId, qint64 roomId, qint64 userId, Engine *engine,
                                         QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_targetUserId;
    qint64 m_roomId;
};
