/*
 * Two DAO decorators that hold a whole task table each and answer lookups from memory. They
 * implement the DAO interfaces they wrap, so callers use them like the DAO itself. Rows changed in
 * the database by another route are not noticed until clear() makes the next access read the table
 * again.
 */
#pragma once

#include "persistent_data_entities/attachment_download_task.h"
#include "persistent_data_entities/attachment_upload_task.h"
#include "storage/attachment_download_task_dao.h"
#include "storage/attachment_upload_task_dao.h"
#include "storage/storage_cache/src/impl/whole_table_map.h"

#include <QList>
#include <QString>

namespace storage_cache_impl {

// The whole ATTACHMENT_UPLOAD_TASK table in memory from first use on, keyed
// by attachment id.
class AttachmentUploadTaskCache : public AttachmentUploadTaskDao {
public:
    // The DAO is kept as a plain pointer and not owned; it has to outlive the cache.
    explicit AttachmentUploadTaskCache(AttachmentUploadTaskDao *attachmentUploadTaskDao);
    ~AttachmentUploadTaskCache() override;

    void insertAttachmentUploadTask(const AttachmentUploadTask &task) override;
    // A task that is not stored is not added to the cache either.
    void updateAttachmentUploadTask(const AttachmentUploadTask &task) override;
    void deleteAttachmentUploadTaskByAttachmentId(qint64 attachmentId) override;
    // A default-constructed task when the attachment has none.
    AttachmentUploadTask findAttachmentUploadTaskByAttachmentId(qint64 attachmentId) override;
    // Ascending attachment id.
    QList<AttachmentUploadTask> selectAllAttachmentUploadTasks() override;

    // Back to unfilled.
    void clear();
    // "AttachmentUploadTaskCache[N]", N the tasks held (0 while unfilled).
    QString toString() const;

private:
    // The filled map, loaded through the DAO if necessary. Methods that need the tasks have to go
    // through it and not read m_map, which may still be unfilled.
    WholeTableMap<AttachmentUploadTask>::Map &map();

    AttachmentUploadTaskDao *m_attachmentUploadTaskDao;
    WholeTableMap<AttachmentUploadTask> m_map;
};

// The same over the ATTACHMENT_DOWNLOAD_TASK table.
class AttachmentDownloadTaskCache : public AttachmentDownloadTaskDao {
public:
    explicit AttachmentDownloadTaskCache(AttachmentDownloadTaskDao *attachmentDownloadTaskDao);
    ~AttachmentDownloadTaskCache() override;

    void insertAttachmentDownloadTask(const AttachmentDownloadTask &task) override;
    void updateAttachmentDownloadTask(const AttachmentDownloadTask &task) override;
    void deleteAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) override;
    // Answered from memory once the table is loaded, also when there is no task for the id.
    AttachmentDownloadTask findAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) override;
    QList<AttachmentDownloadTask> selectAllAttachmentDownloadTasks() override;

    // Affects memory only; the table keeps its rows.
    void clear();
    QString toString() const;

private:
    WholeTableMap<AttachmentDownloadTask>::Map &map();

    AttachmentDownloadTaskDao *m_attachmentDownloadTaskDao;
    WholeTableMap<AttachmentDownloadTask> m_map;
};

} // namespace storage_cache_impl
