#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may set a user's password: active administrators any, a user his own
// when forced to or when the settings let him.
class SetUserPasswordPermissionWatcher : public PermissionWatcher {
public:
    SetUserPasswordPermissionWatcher(qint64 targetUserId, qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_targetUserId;
};
