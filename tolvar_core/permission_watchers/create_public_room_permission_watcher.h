#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may create a public room.
class CreatePublicRoomPermissionWatcher : public PermissionWatcher {
public:
    CreatePublicRoomPermissionWatcher(qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    // For a subclass, which decides when its own fields are set.
    struct Undecided {};
    CreatePublicRoomPermissionWatcher(qint64 userId, Engine *engine, QObject *parent, Undecided);

    Permission determinePermission() const override;
};
