#pragma once

#include <QObject>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may attach a file to a message that exists: administrators and the
// room's moderators, and its author when he may edit it and attach files to
// his own messages.
class CreateAttachmentForExistingTextMessagePermissionWatcher : public PermissionWatcher {
public:
    CreateAttachmentForExistingTextMessagePermissionWatcher(qint64 textMessageId, qint64 userId, Engine *engine,
                                                            QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_textMessageId;
};
