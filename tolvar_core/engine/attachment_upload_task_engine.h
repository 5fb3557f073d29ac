#pragma once

#include <QList>
#include <QObject>
#include <QVector>
#include <QtGlobal>

#include "persistent_data_entities/attachment_upload_task.h"

// The uploads in progress, at most one per attachment. A refusal is one
// critical line and no change; nothing reports it.
class AttachmentUploadTaskEngine : public QObject {
public:
    explicit AttachmentUploadTaskEngine(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~AttachmentUploadTaskEngine() override = default;

    // Refused when the attachment is missing or already has a task.
    virtual void createAttachmentUploadTask(const AttachmentUploadTask &task) = 0;
    // Replaces path and state; never creates a missing task.
    virtual void updateAttachmentUploadTask(const AttachmentUploadTask &task) = 0;
    virtual void deleteAttachmentUploadTaskByAttachmentId(qint64 attachmentId) = 0;
    // The tasks of the ids, in task list order; ids without one are passed over.
    virtual void deleteAttachmentUploadTasksByAttachmentIds(const QVector<qint64> &attachmentIds) = 0;
    virtual AttachmentUploadTask findAttachmentUploadTaskByAttachmentId(qint64 attachmentId) = 0;
    virtual QList<AttachmentUploadTask> selectAllAttachmentUploadTasks() = 0;
};
