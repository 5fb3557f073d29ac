/*
 * Mirrors the upload and download task tables in memory, with the same logic for both. Every
 * access to the tasks goes through map(), which fills the mirror from the DAO's full select when
 * needed, so a write can trigger that read too. Writes reach the DAO first and the mirror second,
 * so a write that throws leaves the mirror unchanged. Only clear() and toString() use m_map
 * directly, and neither loads anything.
 */
#include "storage/storage_cache/src/impl/attachment_task_caches.h"

#include "vudov_core/function_name.h"

namespace storage_cache_impl {

namespace {

// The DAO leaves a missing task missing; so does the cache.
template <typename Task>
void replaceStored(QMap<qint64, Task> *tasks, const Task &task)
{
    // Uses find because insert or operator[] would add a missing task, and the mirror would then
    // show a row the table does not have.
    const auto stored = tasks->find(task.attachmentId());
    if (stored != tasks->end())
        stored.value() = task;
}

// Takes the WholeTableMap itself, not the filled map, so logging a cache does not read the
// database. With three tasks held, the class name is followed by [3].
template <typename Task>
QString countText(const QString &className, const WholeTableMap<Task> &map)
{
    return className + QLatin1Char('[') + QString::number(map.size()) + QLatin1Char(']');
}

} // namespace

AttachmentUploadTaskCache::AttachmentUploadTaskCache(AttachmentUploadTaskDao *attachmentUploadTaskDao)
    : m_attachmentUploadTaskDao(attachmentUploadTaskDao)
{
}

AttachmentUploadTaskCache::~AttachmentUploadTaskCache() = default;

void AttachmentUploadTaskCache::insertAttachmentUploadTask(const AttachmentUploadTask &task)
{
    m_attachmentUploadTaskDao->insertAttachmentUploadTask(task);
    // If this call is the one that fills the map, the select already returns the new row;
    // inserting under the same key then just replaces it, so the task is not held twice.
    map().insert(task.attachmentId(), task);
}

void AttachmentUploadTaskCache::updateAttachmentUploadTask(const AttachmentUploadTask &task)
{
    m_attachmentUploadTaskDao->updateAttachmentUploadTask(task);
    replaceStored(&map(), task);
}

void AttachmentUploadTaskCache::deleteAttachmentUploadTaskByAttachmentId(qint64 attachmentId)
{
    m_attachmentUploadTaskDao->deleteAttachmentUploadTaskByAttachmentId(attachmentId);
    // Removing an id the map does not hold is a no-op, so no check is needed.
    map().remove(attachmentId);
}

AttachmentUploadTask AttachmentUploadTaskCache::findAttachmentUploadTaskByAttachmentId(qint64 attachmentId)
{
    // QMap::value gives a default-constructed task when the id has no entry; the DAO is not asked
    // again, as the map stands for the whole table.
    return map().value(attachmentId);
}

QList<AttachmentUploadTask> AttachmentUploadTaskCache::selectAllAttachmentUploadTasks()
{
    // QMap keeps its keys sorted, which is where the ascending attachment id order comes from.
    return map().values();
}

void AttachmentUploadTaskCache::clear()
{
    m_map.clear();
}

QString AttachmentUploadTaskCache::toString() const
{
    return countText(VUDOV_SHORT_CLASS_NAME, m_map);
}

// Hands out a reference to the live map, so changes made through it by the write methods stay in
// the cache. The attachment id is the key, hence one task per attachment.
WholeTableMap<AttachmentUploadTask>::Map &AttachmentUploadTaskCache::map()
{
    return m_map.filled([this]() { return m_attachmentUploadTaskDao->selectAllAttachmentUploadTasks(); },
                        [](const AttachmentUploadTask &task) { return task.attachmentId(); });
}

AttachmentDownloadTaskCache::AttachmentDownloadTaskCache(AttachmentDownloadTaskDao *attachmentDownloadTaskDao)
    : m_attachmentDownloadTaskDao(attachmentDownloadTaskDao)
{
}

AttachmentDownloadTaskCache::~AttachmentDownloadTaskCache() = default;

void AttachmentDownloadTaskCache::insertAttachmentDownloadTask(const AttachmentDownloadTask &task)
{
    m_attachmentDownloadTaskDao->insertAttachmentDownloadTask(task);
    // As for uploads, the DAO call has to come first: a fill triggered here then sees the new row,
    // and a failed insert leaves no task behind in memory.
    map().insert(task.attachmentId(), task);
}

void AttachmentDownloadTaskCache::updateAttachmentDownloadTask(const AttachmentDownloadTask &task)
{
    m_attachmentDownloadTaskDao->updateAttachmentDownloadTask(task);
    replaceStored(&map(), task);
}

void AttachmentDownloadTaskCache::deleteAttachmentDownloadTaskByAttachmentId(qint64 attachmentId)
{
    m_attachmentDownloadTaskDao->deleteAttachmentDownloadTaskByAttachmentId(attachmentId);
    map().remove(attachmentId);
}

AttachmentDownloadTask AttachmentDownloadTaskCache::findAttachmentDownloadTaskByAttachmentId(qint64 attachmentId)
{
    return map().value(attachmentId);
}

QList<AttachmentDownloadTask> AttachmentDownloadTaskCache::selectAllAttachmentDownloadTasks()
{
    return map().values();
}

void AttachmentDownloadTaskCache::clear()
{
    m_map.clear();
}

QString AttachmentDownloadTaskCache::toString() const
{
    return countText(VUDOV_SHORT_CLASS_NAME, m_map);
}

// Same filling as for uploads, from the download DAO. It is not const, since it may have to load
// the table.
WholeTableMap<AttachmentDownloadTask>::Map &AttachmentDownloadTaskCache::map()
{
    return m_map.filled([this]() { return m_attachmentDownloadTaskDao->selectAllAttachmentDownloadTasks(); },
                        [](const AttachmentDownloadTask &task) { return task.attachmentId(); });
}

} // namespace storage_cache_impl
