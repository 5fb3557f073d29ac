#pragma once

#include "engine/attachment_download_task_engine.h"
#include "engine/engine_event.h"

class Engine;
class Storage;

namespace engine_impl {

class AttachmentDownloadTaskEngineImpl : public AttachmentDownloadTaskEngine {
    Q_OBJECT

public:
    // How often the obsolete download tasks are dropped; the first run comes
    // one interval after construction, none at start-up.
    static constexpr int DefaultCleanupIntervalMs = 3600000;

    // The engine is the parent; neither it nor the storage is owned.
    AttachmentDownloadTaskEngineImpl(Storage *storage, Engine *engine,
                                     int cleanupIntervalMs = DefaultCleanupIntervalMs);

    void createAttachmentDownloadTask(const AttachmentDownloadTask &task) override;
    void updateAttachmentDownloadTask(const AttachmentDownloadTask &task) override;
    void deleteAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) override;
    void deleteAttachmentDownloadTasksByAttachmentIds(const QVector<qint64> &attachmentIds) override;
    AttachmentDownloadTask findAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) override;
    QList<AttachmentDownloadTask> selectAllAttachmentDownloadTasks() override;
    void deleteObsoleteAttachmentDownloadTasks() override;

signals:
    void engineEvent(const EngineEvent &event);

private:
    // A Completed task whose file can no longer serve the download.
    bool isObsoleteAttachmentDownloadTask(const AttachmentDownloadTask &task);

    Storage *m_storage;
    Engine *m_engine;
};

} // namespace engine_impl
