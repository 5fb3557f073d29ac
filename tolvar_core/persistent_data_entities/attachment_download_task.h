#pragma once

#include <QString>
#include <QtGlobal>

#include "persistent_data_entities/attachment_download_task_state.h"

// That the file of one attachment is to be downloaded to a local file; at most one per attachment.
// The path is a server-side one, chosen by the server, never by a client.
class AttachmentDownloadTask {
public:
    // The null task: id 0, no path, Active.
    AttachmentDownloadTask() = default;
    AttachmentDownloadTask(qint64 attachmentId, const QString &filePathName, AttachmentDownloadTaskState state);

    bool isNull() const { return m_isNull; }
    qint64 attachmentId() const { return m_attachmentId; }
    const QString &filePathName() const { return m_filePathName; }
    AttachmentDownloadTaskState state() const { return m_state; }

    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_attachmentId = 0;
    QString m_filePathName;
    AttachmentDownloadTaskState m_state = AttachmentDownloadTaskState::Active;
};
