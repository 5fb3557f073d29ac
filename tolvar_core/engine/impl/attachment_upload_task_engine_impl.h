/*
 * Serves upload tasks from a storage and reports changes by a signal that EngineImpl relays.
 * EngineImpl::createSubEngine builds it generically, so the constructor has to begin with the
 * storage and the engine, and the signal has to keep the name engineEvent.
 */
#pragma once

#include "engine/attachment_upload_task_engine.h"
#include "engine/engine_event.h"

class Engine;
class Storage;

namespace engine_impl {

class AttachmentUploadTaskEngineImpl : public AttachmentUploadTaskEngine {
    Q_OBJECT

public:
    // The engine is the parent; neither it nor the storage is owned.
    AttachmentUploadTaskEngineImpl(Storage *storage, Engine *engine);

    void createAttachmentUploadTask(const AttachmentUploadTask &task) override;
    void updateAttachmentUploadTask(const AttachmentUploadTask &task) override;
    void deleteAttachmentUploadTaskByAttachmentId(qint64 attachmentId) override;
    void deleteAttachmentUploadTasksByAttachmentIds(const QVector<qint64> &attachmentIds) override;
    AttachmentUploadTask findAttachmentUploadTaskByAttachmentId(qint64 attachmentId) override;
    QList<AttachmentUploadTask> selectAllAttachmentUploadTasks() override;

signals:
    void engineEvent(const EngineEvent &event);

private:
    Storage *m_storage;
    Engine *m_engine;
};

} // namespace engine_impl
