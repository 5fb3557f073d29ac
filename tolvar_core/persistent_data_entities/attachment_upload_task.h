#pragma once

#include <QString>
#include <QtGlobal>

#include "persistent_data_entities/attachment_upload_task_state.h"

// That the file of one attachment is to be uploaded from a local file; at most one per attachment.
// The path is a server-side one, chosen by the server, never by a client.
class AttachmentUploadTask {
public:
    // The null task: id 0, no path, Active.
    AttachmentUploadTask() = default;
    AttachmentUploadTask(qint64 attachmentId, const QString &filePathName, AttachmentUploadTaskState state);

    bool isNull() const { return m_isNull; }
    qint64 attachmentId() const { return m_attachmentId; }
    const QString &filePathName() const { return m_filePathName; }
    AttachmentUploadTaskState state() const { return m_state; }

    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_attachmentId = 0;
    QString m_filePathName;
    AttachmentUploadTaskState m_state = AttachmentUploadTaskState::Active;
};
