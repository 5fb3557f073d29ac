/*
 * Declares two separate DAOs, one for upload and one for download tasks, each keyed by attachment
 * id. They share no state beyond the DaoImplNeeds they may both be given, and for each of them
 * init comes before the other operations.
 */
#pragma once

#include "storage/attachment_download_task_dao.h"
#include "storage/attachment_upload_task_dao.h"

namespace storage_impl {

class DaoImplNeeds;

// Upload tasks in table ATTACHMENT_UPLOAD_TASK.
class AttachmentUploadTaskDaoImpl : public AttachmentUploadTaskDao {
public:
    explicit AttachmentUploadTaskDaoImpl(DaoImplNeeds *daoImplNeeds);

    void init();

    void insertAttachmentUploadTask(const AttachmentUploadTask &task) override;
    void updateAttachmentUploadTask(const AttachmentUploadTask &task) override;
    // Affects the upload task alone; a download task of the same attachment is in the other table
    // and stays.
    void deleteAttachmentUploadTaskByAttachmentId(qint64 attachmentId) override;
    AttachmentUploadTask findAttachmentUploadTaskByAttachmentId(qint64 attachmentId) override;
    QList<AttachmentUploadTask> selectAllAttachmentUploadTasks() override;

private:
    // Not owned: it is used on each call and must outlive this DAO.
    DaoImplNeeds *m_daoImplNeeds;
};

// Download tasks in table ATTACHMENT_DOWNLOAD_TASK, of the same form.
class AttachmentDownloadTaskDaoImpl : public AttachmentDownloadTaskDao {
public:
    explicit AttachmentDownloadTaskDaoImpl(DaoImplNeeds *daoImplNeeds);

    void init();

    void insertAttachmentDownloadTask(const AttachmentDownloadTask &task) override;
    void updateAttachmentDownloadTask(const AttachmentDownloadTask &task) override;
    void deleteAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) override;
    AttachmentDownloadTask findAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) override;
    QList<AttachmentDownloadTask> selectAllAttachmentDownloadTasks() override;

private:
    DaoImplNeeds *m_daoImplNeeds;
};

} // namespace storage_impl
