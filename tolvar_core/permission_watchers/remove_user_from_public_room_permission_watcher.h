#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may remove a member from a public room: a moderator anyone, a member
// himself where the room lets members leave; never its last moderator.
class RemoveUserFromPublicRoomPermissionWatcher : public PermissionWatcher {
public:
    RemoveUserFromPublicRoomPermissionWatcher(qint64 targetUserId, qint64 roomId, qint64 userId, Engine *engine,
                                              QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_targetUserId;
    qint64 m_roomId;
};
