/*
 * Declares a watcher without fields of its own: the requester id and the engine go to
 * PermissionWatcher, and determinePermission supplies the verdict.
 */
#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Server administration: active administrators only.
class AdminActionPermissionWatcher : public PermissionWatcher {
public:
    AdminActionPermissionWatcher(qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;
};
