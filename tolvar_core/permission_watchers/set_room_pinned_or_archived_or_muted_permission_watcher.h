#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may pin, archive or mute a room for himself: its members. Only a change
// of a membership of the room can change the answer.
class SetRoomPinnedOrArchivedOrMutedPermissionWatcher : public PermissionWatcher {
public:
    SetRoomPinnedOrArchivedOrMutedPermissionWatcher(qint64 roomId, qint64 userId, Engine *engine,
                                                    QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;
    void onEngineEvent(const EngineEvent &event) override;

private:
    qint64 m_roomId;
};
