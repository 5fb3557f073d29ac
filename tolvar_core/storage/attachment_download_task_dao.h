#pragma once

#include <QList>
#include <QtGlobal>

class AttachmentDownloadTask;

// Storage interface of the download tasks, at most one per attachment.
class AttachmentDownloadTaskDao {
public:
    virtual ~AttachmentDownloadTaskDao() {}

    virtual void insertAttachmentDownloadTask(const AttachmentDownloadTask &task) = 0;
    // A missing task is no error and stays missing.
    virtual void updateAttachmentDownloadTask(const AttachmentDownloadTask &task) = 0;
    virtual void deleteAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) = 0;
    // The null task when there is none.
    virtual AttachmentDownloadTask findAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) = 0;
    virtual QList<AttachmentDownloadTask> selectAllAttachmentDownloadTasks() = 0;
};
