#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may make a member of a public room its moderator, or unmake one; a
// room never loses its last moderator.
class SetPublicRoomModeratorPermissionWatcher : public PermissionWatcher {
public:
    SetPublicRoomModeratorPermissionWatcher(qint64 roomId, qint64 targetUserId, bool isModerator, qint64 userId,
                                            Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
    qint64 m_targetUserId;
    bool m_isModerator;
};
