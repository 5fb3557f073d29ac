/*
 * Declares a watcher that depends on the requester alone: there is no target id to pass or store,
 * and clone needs just the new parent.
 */
#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Whether other users' personal details are shown to the requester.
class CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher : public PermissionWatcher {
public:
    CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher(qint64 userId, Engine *engine,
                                                               QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;
};
