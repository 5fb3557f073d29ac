#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may rename or delete an attachment: administrators and the room's
// moderators any, the message's author his own with the attach-or-delete
// right.
class RenameOrDeleteAttachmentPermissionWatcher : public PermissionWatcher {
public:
    RenameOrDeleteAttachmentPermissionWatcher(qint64 attachmentId, qint64 userId, Engine *engine,
                                              QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_attachmentId;
};
