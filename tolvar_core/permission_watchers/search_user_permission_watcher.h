#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may search users: active users while anybody may create rooms of some
// kind, and administrators.
class SearchUserPermissionWatcher : public PermissionWatcher {
public:
    SearchUserPermissionWatcher(qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;
};
