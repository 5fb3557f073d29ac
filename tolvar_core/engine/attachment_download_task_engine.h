#pragma once

#include <QList>
#include <QObject>
#include <QVector>
#include <QtGlobal>

#include "persistent_data_entities/attachment_download_task.h"

// The downloads in progress or done, at most one per attachment. A refusal is
// one critical line and no change; nothing reports it.
class AttachmentDownloadTaskEngine : public QObject {
public:
    explicit AttachmentDownloadTaskEngine(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~AttachmentDownloadTaskEngine() override = default;

    // Refused when the attachment is missing or already has a task.
    virtual void createAttachmentDownloadTask(const AttachmentDownloadTask &task) = 0;
    // Replaces path and state; never creates a missing task.
    virtual void updateAttachmentDownloadTask(const AttachmentDownloadTask &task) = 0;
    virtual void deleteAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) = 0;
    // The tasks of the ids, in task list order; ids without one are passed over.
    virtual void deleteAttachmentDownloadTasksByAttachmentIds(const QVector<qint64> &attachmentIds) = 0;
    virtual AttachmentDownloadTask findAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) = 0;
    virtual QList<AttachmentDownloadTask> selectAllAttachmentDownloadTasks() = 0;
    // Drops the Completed tasks whose file is gone, has another size than its
    // attachment, or whose attachment is gone. Files are never touched.
    virtual void deleteObsoleteAttachmentDownloadTasks() = 0;
};
