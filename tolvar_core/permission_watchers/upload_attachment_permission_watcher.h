#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may upload an attachment's content: the author of its message, an
// active administrator or a moderator of the room, with either file right
// of the message's place.
class UploadAttachmentPermissionWatcher : public PermissionWatcher {
public:
    UploadAttachmentPermissionWatcher(qint64 attachmentId, qint64 userId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_attachmentId;
};
