#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may renew a user's web API access token: active administrators any,
// a user his own when the settings let him.
class CanRenewWebApiAccessTokenPermissionWatcher : public PermissionWatcher {
public:
    CanRenewWebApiAccessTokenPermissionWatcher(qint64 targetUserId, qint64 userId, Engine *engine,
                                               QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_targetUserId;
};
