#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may change an issue's assignees, priority, type and status: whoever may
// edit it, its author and assignees, and members with the right over issues
// they have no part in.
class SetIssuePropertyPermissionWatcher : public PermissionWatcher {
public:
    SetIssuePropertyPermissionWatcher(qint64 textMessageId, qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_textMessageId;
};
