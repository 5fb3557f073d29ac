#pragma once

#include <QList>
#include <QtGlobal>

class AttachmentUploadTask;

// Storage interface of the upload tasks, at most one per attachment.
class AttachmentUploadTaskDao {
public:
    virtual ~AttachmentUploadTaskDao() {}

    virtual void insertAttachmentUploadTask(const AttachmentUploadTask &task) = 0;
    // A missing task is no error and stays missing.
    virtual void updateAttachmentUploadTask(const AttachmentUploadTask &task) = 0;
    virtual void deleteAttachmentUploadTaskByAttachmentId(qint64 attachmentId) = 0;
    // The null task when there is none.
    virtual AttachmentUploadTask findAttachmentUploadTaskByAttachmentId(qint64 attachmentId) = 0;
    virtual QList<AttachmentUploadTask> selectAllAttachmentUploadTasks() = 0;
};
