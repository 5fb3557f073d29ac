#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may delete a message: administrators and moderators any message of the
// room, authors their own with the edit-or-delete right.
class DeleteTextMessagePermissionWatcher : public PermissionWatcher {
public:
    DeleteTextMessagePermissionWatcher(qint64 textMessageId, qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_textMessageId;
};
