#pragma once

#include <QObject>
#include <QVector>
#include <QtGlobal>

#include "permission_watchers/permission_watcher.h"

// Who may download attachments and their thumbnails: a member of each
// attachment's room. A list is refused at its first failing id.
class DownloadAttachmentPermissionWatcher : public PermissionWatcher {
public:
    DownloadAttachmentPermissionWatcher(qint64 attachmentId, qint64 userId, Engine *engine, QObject *parent = nullptr);
    DownloadAttachmentPermissionWatcher(const QVector<qint64> &attachmentIds, qint64 userId, Engine *engine,
                                        QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    QVector<qint64> m_attachmentIds;
};
