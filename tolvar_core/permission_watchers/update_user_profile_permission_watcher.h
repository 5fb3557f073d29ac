#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may change a user's profile and picture: the user himself and active
// administrators, unless the account is being deleted.
class UpdateUserProfilePermissionWatcher : public PermissionWatcher {
public:
    UpdateUserProfilePermissionWatcher(qint64 targetUserId, qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_targetUserId;
};
