/*
 * Carries out the calls on upload tasks through the steps of the AttachmentTaskSteps template,
 * bound here to UploadTaskKind. Create, update and the single delete pass a callback that re-emits
 * each event they are given on this object's engineEvent signal. The two reads go to the storage
 * by way of UploadTaskKind and emit nothing here.
 */
#include "engine/impl/attachment_upload_task_engine_impl.h"

#include "engine/impl/attachment_task_steps.h"

namespace {
using Steps = engine_impl::AttachmentTaskSteps<engine_impl::UploadTaskKind>;
} // namespace

engine_impl::AttachmentUploadTaskEngineImpl::AttachmentUploadTaskEngineImpl(Storage *storage, Engine *engine)
    : AttachmentUploadTaskEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
}

void engine_impl::AttachmentUploadTaskEngineImpl::createAttachmentUploadTask(const AttachmentUploadTask &task)
{
    Steps::create(m_storage, task, [this](const EngineEvent &event) { emit engineEvent(event); });
}

void engine_impl::AttachmentUploadTaskEngineImpl::updateAttachmentUploadTask(const AttachmentUploadTask &task)
{
    Steps::update(m_storage, m_engine, task, [this](const EngineEvent &event) { emit engineEvent(event); });
}

void engine_impl::AttachmentUploadTaskEngineImpl::deleteAttachmentUploadTaskByAttachmentId(qint64 attachmentId)
{
    Steps::remove(m_storage, attachmentId, [this](const EngineEvent &event) { emit engineEvent(event); });
}

void engine_impl::AttachmentUploadTaskEngineImpl::deleteAttachmentUploadTasksByAttachmentIds(
    const QVector<qint64> &attachmentIds)
{
    // The bulk step gets the engine alone: neither the storage nor an event callback is passed, so
    // whatever it needs of either has to come through the engine.
    Steps::removeAll(m_engine, attachmentIds);
}

AttachmentUploadTask
engine_impl::AttachmentUploadTaskEngineImpl::findAttachmentUploadTaskByAttachmentId(qint64 attachmentId)
{
    return UploadTaskKind::find(m_storage, attachmentId);
}

QList<AttachmentUploadTask> engine_impl::AttachmentUploadTaskEngineImpl::selectAllAttachmentUploadTasks()
{
    return UploadTaskKind::dao(m_storage)->selectAllAttachmentUploadTasks();
}
