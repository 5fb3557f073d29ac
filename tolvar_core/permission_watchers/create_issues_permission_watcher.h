#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may create an issue in a room; never in a discussion.
class CreateIssuesPermissionWatcher : public PermissionWatcher {
public:
    CreateIssuesPermissionWatcher(qint64 roomId, bool isInDiscussion, qint64 userId, Engine *engine,
                                  QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
    bool m_isInDiscussion;
};
