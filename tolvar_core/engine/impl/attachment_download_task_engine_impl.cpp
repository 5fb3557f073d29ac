/*
 * Runs the download task table's create, update and delete through the steps shared with the
 * upload tasks, handing each a callback that emits this engine's signal. A timer started in the
 * constructor calls the cleanup, which reads the tasks and deletes the obsolete ones through the
 * engine's getter, so each deletion takes the ordinary path with its event. Single lookups and the
 * full listing go straight to the storage.
 */
#include "engine/impl/attachment_download_task_engine_impl.h"

#include "engine/attachment_engine.h"
#include "engine/engine_util.h"
#include "engine/impl/attachment_task_steps.h"

#include <QFileInfo>
#include <QTimer>

namespace {
using Steps = engine_impl::AttachmentTaskSteps<engine_impl::DownloadTaskKind>;
} // namespace

engine_impl::AttachmentDownloadTaskEngineImpl::AttachmentDownloadTaskEngineImpl(Storage *storage, Engine *engine,
                                                                                int cleanupIntervalMs)
    : AttachmentDownloadTaskEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
    // The timer is a child of this object and goes with it; it fires only while the thread's event
    // loop runs.
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &AttachmentDownloadTaskEngine::deleteObsoleteAttachmentDownloadTasks);
    timer->setInterval(cleanupIntervalMs);
    timer->start();
}

void engine_impl::AttachmentDownloadTaskEngineImpl::createAttachmentDownloadTask(const AttachmentDownloadTask &task)
{
    Steps::create(m_storage, task, [this](const EngineEvent &event) { emit engineEvent(event); });
}

void engine_impl::AttachmentDownloadTaskEngineImpl::updateAttachmentDownloadTask(const AttachmentDownloadTask &task)
{
    Steps::update(m_storage, m_engine, task, [this](const EngineEvent &event) { emit engineEvent(event); });
}

void engine_impl::AttachmentDownloadTaskEngineImpl::deleteAttachmentDownloadTaskByAttachmentId(qint64 attachmentId)
{
    Steps::remove(m_storage, attachmentId, [this](const EngineEvent &event) { emit engineEvent(event); });
}

void engine_impl::AttachmentDownloadTaskEngineImpl::deleteAttachmentDownloadTasksByAttachmentIds(
    const QVector<qint64> &attachmentIds)
{
    // No callback is passed: each removal goes back through the engine's getter to the single
    // delete, which emits the event itself.
    Steps::removeAll(m_engine, attachmentIds);
}

AttachmentDownloadTask
engine_impl::AttachmentDownloadTaskEngineImpl::findAttachmentDownloadTaskByAttachmentId(qint64 attachmentId)
{
    return DownloadTaskKind::find(m_storage, attachmentId);
}

QList<AttachmentDownloadTask> engine_impl::AttachmentDownloadTaskEngineImpl::selectAllAttachmentDownloadTasks()
{
    return DownloadTaskKind::dao(m_storage)->selectAllAttachmentDownloadTasks();
}

void engine_impl::AttachmentDownloadTaskEngineImpl::deleteObsoleteAttachmentDownloadTasks()
{
    AttachmentDownloadTaskEngine *tasks = m_engine->attachmentDownloadTaskEngine();
    // The list is a copy, so deleting tasks inside the loop doesn't disturb it.
    for (const AttachmentDownloadTask &task : tasks->selectAllAttachmentDownloadTasks()) {
        if (isObsoleteAttachmentDownloadTask(task))
            tasks->deleteAttachmentDownloadTaskByAttachmentId(task.attachmentId());
    }
}

bool engine_impl::AttachmentDownloadTaskEngineImpl::isObsoleteAttachmentDownloadTask(const AttachmentDownloadTask &task)
{
    // A task in another state is kept whatever its file looks like.
    if (task.state() != AttachmentDownloadTaskState::Completed)
        return false;
    const QFileInfo file(task.filePathName());
    if (!file.exists())
        return true;
    const Attachment attachment = m_engine->attachmentEngine()->findAttachmentByAttachmentId(task.attachmentId());
    if (attachment.isNull()) {
        qCritical() << attachmentNotFoundText(task.attachmentId());
        return true;
    }
    // With fileSize 5, a file of 5 bytes keeps the task and one of 3 bytes makes it obsolete; the
    // content isn't compared.
    return file.size() != attachment.fileSize();
}
