/*
 * Holds the create, update and delete of attachment tasks once, as templates over a kind that
 * supplies the task type, storage calls, log texts and event classes. Each single-task operation
 * looks up what it needs, logs and returns if that fails, then writes and hands a finished event
 * to the caller's callback. The kinds offer two routes under the same names: the overloads on
 * Storage act on the table directly, and those on the sub-engine run the engine's own checks and
 * events. The bulk removal takes the second route, so it needs no callback.
 */
#pragma once

#include <QDebug>
#include <QList>
#include <QVector>

#include "engine/attachment_download_task_engine.h"
#include "engine/attachment_upload_task_engine.h"
#include "engine/engine.h"
#include "engine/engine_events.h"
#include "persistent_data_entities/attachment.h"
#include "storage/attachment_dao.h"
#include "storage/attachment_download_task_dao.h"
#include "storage/attachment_upload_task_dao.h"
#include "storage/storage.h"

namespace engine_impl {

// The upload and the download task engine work alike on their own table;
// a kind names the table's task, calls, texts and events.
struct UploadTaskKind {
    using Task = AttachmentUploadTask;
    using SubEngine = AttachmentUploadTaskEngine;
    using CreatedEvent = AttachmentUploadTaskCreatedEngineEvent;
    using UpdatedEvent = AttachmentUploadTaskUpdatedEngineEvent;
    using DeletedEvent = AttachmentUploadTaskDeletedEngineEvent;
    // Ends in a colon because the attachment's full text follows in the log line, while
    // NotFoundLine ends in "=" for the bare id.
    static constexpr const char *DuplicateLine = "AttachmentUploadTask is already created for this attachment:";
    static constexpr const char *NotFoundLine = "AttachmentUploadTask not found by attachmentId=";

    static AttachmentUploadTaskDao *dao(Storage *storage) { return storage->attachmentUploadTaskDao(); }
    static void insert(Storage *storage, const Task &task) { dao(storage)->insertAttachmentUploadTask(task); }
    static void update(Storage *storage, const Task &task) { dao(storage)->updateAttachmentUploadTask(task); }
    // Emits nothing: the event is left to the caller, unlike the overload below that takes the
    // sub-engine.
    static void remove(Storage *storage, qint64 id) { dao(storage)->deleteAttachmentUploadTaskByAttachmentId(id); }
    static Task find(Storage *storage, qint64 id) { return dao(storage)->findAttachmentUploadTaskByAttachmentId(id); }
    static SubEngine *subEngine(Engine *engine) { return engine->attachmentUploadTaskEngine(); }
    static Task find(SubEngine *tasks, qint64 id) { return tasks->findAttachmentUploadTaskByAttachmentId(id); }
    static QList<Task> selectAll(SubEngine *tasks) { return tasks->selectAllAttachmentUploadTasks(); }
    static void remove(SubEngine *tasks, qint64 id) { tasks->deleteAttachmentUploadTaskByAttachmentId(id); }
};

// Must offer the same names as UploadTaskKind, since AttachmentTaskSteps finds them by name; a
// missing one fails only when a step using it is instantiated.
struct DownloadTaskKind {
    using Task = AttachmentDownloadTask;
    using SubEngine = AttachmentDownloadTaskEngine;
    using CreatedEvent = AttachmentDownloadTaskCreatedEngineEvent;
    using UpdatedEvent = AttachmentDownloadTaskUpdatedEngineEvent;
    using DeletedEvent = AttachmentDownloadTaskDeletedEngineEvent;
    static constexpr const char *DuplicateLine = "AttachmentDownloadTask is already created for this attachment:";
    static constexpr const char *NotFoundLine = "AttachmentDownloadTask not found by attachmentId=";

    static AttachmentDownloadTaskDao *dao(Storage *storage) { return storage->attachmentDownloadTaskDao(); }
    static void insert(Storage *storage, const Task &task) { dao(storage)->insertAttachmentDownloadTask(task); }
    static void update(Storage *storage, const Task &task) { dao(storage)->updateAttachmentDownloadTask(task); }
    static void remove(Storage *storage, qint64 id) { dao(storage)->deleteAttachmentDownloadTaskByAttachmentId(id); }
    static Task find(Storage *storage, qint64 id) { return dao(storage)->findAttachmentDownloadTaskByAttachmentId(id); }
    static SubEngine *subEngine(Engine *engine) { return engine->attachmentDownloadTaskEngine(); }
    static Task find(SubEngine *tasks, qint64 id) { return tasks->findAttachmentDownloadTaskByAttachmentId(id); }
    static QList<Task> selectAll(SubEngine *tasks) { return tasks->selectAllAttachmentDownloadTasks(); }
    // Goes through the engine, whose delete looks the task up again and emits the event.
    static void remove(SubEngine *tasks, qint64 id) { tasks->deleteAttachmentDownloadTaskByAttachmentId(id); }
};

// The operations both engines share; emitEvent is the engine's own signal.
// Calls named "through the interface" go through the engine's getter.
template <class Kind>
class AttachmentTaskSteps {
public:
    using Task = typename Kind::Task;

    template <class Emit>
    static void create(Storage *storage, const Task &task, Emit emitEvent)
    {
        // The attachment is loaded whole, not just tested for, because the created event carries
        // it.
        const Attachment attachment = storage->attachmentDao()->findAttachmentByAttachmentId(task.attachmentId());
        if (attachment.isNull()) {
            qCritical() << "Attachment not found by attachmentId=" << task.attachmentId();
            return;
        }
        // An attachment has at most one task of each kind, so a second create is refused and the
        // first task stays as it was.
        if (!Kind::find(storage, task.attachmentId()).isNull()) {
            qCritical() << Kind::DuplicateLine << attachment.toString();
            return;
        }
        Kind::insert(storage, task);
        emitEvent(typename Kind::CreatedEvent(task, attachment));
    }

    template <class Emit>
    static void update(Storage *storage, Engine *engine, const Task &task, Emit emitEvent)
    {
        // The old task is read through the interface, though the write below goes to the storage.
        // It must be read before the write, which replaces the values the event reports as old.
        const Task old = Kind::find(Kind::subEngine(engine), task.attachmentId());
        if (old.isNull()) {
            qCritical() << Kind::NotFoundLine << task.attachmentId();
            return;
        }
        Kind::update(storage, task);
        emitEvent(typename Kind::UpdatedEvent(task, old));
    }

    template <class Emit>
    static void remove(Storage *storage, qint64 attachmentId, Emit emitEvent)
    {
        // Fetched before the removal so that DeletedEvent can still tell listeners what was
        // removed.
        const Task task = Kind::find(storage, attachmentId);
        if (task.isNull()) {
            qCritical() << Kind::NotFoundLine << attachmentId;
            return;
        }
        Kind::remove(storage, attachmentId);
        emitEvent(typename Kind::DeletedEvent(task));
    }

    // Ids without a task are passed over without a line: the room and
    // history cascades name every attachment they remove.
    static void removeAll(Engine *engine, const QVector<qint64> &attachmentIds)
    {
        typename Kind::SubEngine *tasks = Kind::subEngine(engine);
        // Walking the tasks rather than the ids also makes a repeated id harmless: with tasks for
        // 5 and 9 and the ids 3, 5, 5, only the task for 5 is removed, once. The list is a copy,
        // so removals don't disturb it.
        for (const Task &task : Kind::selectAll(tasks)) {
            if (attachmentIds.contains(task.attachmentId()))
                Kind::remove(tasks, task.attachmentId());
        }
    }
};

} // namespace engine_impl
