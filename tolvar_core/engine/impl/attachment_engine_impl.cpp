/*
 * Keeps the attachment records in step with their text messages and announces each change by a
 * signal. A single create, update or delete reads the storage first, logs and returns when the
 * request doesn't fit, then writes and emits, so a listener hears only of changes already handed
 * to the storage. Operations made of several steps, such as a move, a state change or a bulk
 * delete, call back through the engine's getter, so each step brings its own checks and event. The
 * plain queries pass straight to the storage.
 */
#include "engine/impl/attachment_engine_impl.h"

#include "engine/engine.h"
#include "engine/engine_events.h"
#include "persistent_data_entities/text_message.h"
#include "storage/attachment_dao.h"
#include "storage/attachment_download_task_dao.h"
#include "storage/attachment_upload_task_dao.h"
#include "storage/storage.h"
#include "storage/text_message_dao.h"

#include <QDateTime>
#include <QDebug>

engine_impl::AttachmentEngineImpl::AttachmentEngineImpl(Storage *storage, Engine *engine)
    : AttachmentEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
}

// Shared by createAttachment and by the move in updateAttachment; it reads but changes nothing, so
// a caller can still refuse without undoing anything.
bool engine_impl::AttachmentEngineImpl::isPlacedInItsTextMessage(const Attachment &attachment)
{
    const TextMessage textMessage =
        m_storage->textMessageDao()->findTextMessageByTextMessageId(attachment.textMessageId());
    if (textMessage.isNull()) {
        qCritical() << "TextMessage not found by textMessageId=" << attachment.textMessageId();
        return false;
    }
    // A room's deletion removes its attachments by room id before its
    // messages; one filed under another room would be missed and stop that
    // cascade on the foreign key.
    if (attachment.roomId() != textMessage.roomId()) {
        qCritical() << "Wrong Attachment: attachment.roomId() != textMessage.roomId()";
        return false;
    }
    return true;
}

// Takes the id and all fields from the caller, so both the id's being free and the placement are
// checked before the insert; a refusal emits no event.
void engine_impl::AttachmentEngineImpl::createAttachment(const Attachment &attachment)
{
    if (!m_storage->attachmentDao()->findAttachmentByAttachmentId(attachment.attachmentId()).isNull()) {
        qCritical() << "Attachment already exists with attachmentId=" << attachment.attachmentId();
        return;
    }
    if (!isPlacedInItsTextMessage(attachment))
        return;
    m_storage->attachmentDao()->insertAttachment(attachment);
    emit engineEvent(AttachmentCreatedEngineEvent(attachment));
}

Attachment engine_impl::AttachmentEngineImpl::createAttachment(qint64 textMessageId, const QString &fileName,
                                                               qint64 fileSize)
{
    const TextMessage textMessage = m_storage->textMessageDao()->findTextMessageByTextMessageId(textMessageId);
    if (textMessage.isNull()) {
        qCritical() << "TextMessage not found by textMessageId=" << textMessageId;
        return Attachment();
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The room comes from the message just read, so the two agree without
    // isPlacedInItsTextMessage. The checksum starts empty and the state is Initial.
    const Attachment attachment(m_storage->attachmentDao()->nextAttachmentId(), textMessageId, textMessage.roomId(),
                                AttachmentState::Initial, fileName, fileSize, QByteArray(), AttachmentProperties(), 0,
                                now);
    m_storage->attachmentDao()->insertAttachment(attachment);
    emit engineEvent(AttachmentCreatedEngineEvent(attachment));
    return attachment;
}

void engine_impl::AttachmentEngineImpl::updateAttachment(const Attachment &attachment)
{
    const Attachment stored = m_storage->attachmentDao()->findAttachmentByAttachmentId(attachment.attachmentId());
    if (stored.isNull()) {
        qCritical() << "Attachment not found by attachmentId=" << attachment.attachmentId();
        return;
    }
    // With unchanged keys the row is rewritten in place and its tasks stay; the event carries the
    // new and the old record.
    if (attachment.hasSameKeys(stored)) {
        m_storage->attachmentDao()->updateAttachment(attachment);
        emit engineEvent(AttachmentUpdatedEngineEvent(attachment, stored));
        return;
    }
    // Moved to another message or room: checked before anything goes, so a
    // refused move keeps the attachment where it was.
    if (!isPlacedInItsTextMessage(attachment))
        return;
    AttachmentEngine *attachments = m_engine->attachmentEngine();
    // The delete must come first, as createAttachment refuses an id still stored. Moving
    // attachment 5 from message 7 to 8 is thus heard as a deletion of 5 under message 7 and then a
    // creation, and its upload and download tasks are gone.
    attachments->deleteAttachmentByAttachmentId(attachment.attachmentId());
    attachments->createAttachment(attachment);
}

void engine_impl::AttachmentEngineImpl::setAttachmentState(qint64 attachmentId, const AttachmentState &state)
{
    AttachmentEngine *attachments = m_engine->attachmentEngine();
    const Attachment stored = attachments->findAttachmentByAttachmentId(attachmentId);
    if (stored.isNull()) {
        qCritical() << "Attachment not found by attachmentId=" << attachmentId;
        return;
    }
    // An unchanged state writes nothing, so the stored timestamp stays and no event is emitted.
    if (stored.attachmentState() == state) {
        qDebug() << "Nothing to do";
        return;
    }
    // Only the state and the final timestamp differ from the stored record; the keys are the same,
    // so updateAttachment takes its in-place path.
    attachments->updateAttachment(Attachment(
        stored.attachmentId(), stored.textMessageId(), stored.roomId(), state, stored.fileName(), stored.fileSize(),
        stored.fileChecksum(), stored.properties(), stored.createdUtcMillis(), QDateTime::currentMSecsSinceEpoch()));
}

void engine_impl::AttachmentEngineImpl::insertOrUpdateAttachments(const AttachmentList &attachments)
{
    AttachmentEngine *engine = m_engine->attachmentEngine();
    // Each entry is looked up just before it is handled: an id listed twice is created first and
    // updated the second time. A refused entry is logged and the rest still follow.
    for (const Attachment &attachment : attachments) {
        if (engine->findAttachmentByAttachmentId(attachment.attachmentId()).isNull())
            engine->createAttachment(attachment);
        else
            engine->updateAttachment(attachment);
    }
}

void engine_impl::AttachmentEngineImpl::deleteAttachmentByAttachmentId(qint64 attachmentId)
{
    // Read before the rows go, because the event needs the message id as well.
    const Attachment stored = m_storage->attachmentDao()->findAttachmentByAttachmentId(attachmentId);
    if (stored.isNull()) {
        qCritical() << "Attachment not found by attachmentId=" << attachmentId;
        return;
    }
    // Straight to the task tables: the tasks go with their attachment, unannounced.
    m_storage->attachmentUploadTaskDao()->deleteAttachmentUploadTaskByAttachmentId(attachmentId);
    m_storage->attachmentDownloadTaskDao()->deleteAttachmentDownloadTaskByAttachmentId(attachmentId);
    m_storage->attachmentDao()->deleteAttachmentByAttachmentId(attachmentId);
    emit engineEvent(AttachmentDeletedEngineEvent(attachmentId, stored.textMessageId()));
}

void engine_impl::AttachmentEngineImpl::deleteAttachmentsByRoomIdAndAttachmentIdRange(qint64 roomId,
                                                                                      const EntityIdRange &range)
{
    // The ids are gathered into a list of their own before the first deletion, so the deletions
    // can't upset the walk.
    const QList<qint64> attachmentIds = m_storage->attachmentDao()->attachmentIdToLastModifiedMap(roomId, range).keys();
    AttachmentEngine *attachments = m_engine->attachmentEngine();
    for (const qint64 attachmentId : attachmentIds)
        attachments->deleteAttachmentByAttachmentId(attachmentId);
}

// An unknown id gives a null Attachment, which insertOrUpdateAttachments and setAttachmentState
// test for.
Attachment engine_impl::AttachmentEngineImpl::findAttachmentByAttachmentId(qint64 attachmentId)
{
    return m_storage->attachmentDao()->findAttachmentByAttachmentId(attachmentId);
}

AttachmentList engine_impl::AttachmentEngineImpl::selectAttachmentsByTextMessageId(qint64 textMessageId)
{
    return m_storage->attachmentDao()->selectAttachmentsByTextMessageId(textMessageId);
}

AttachmentList engine_impl::AttachmentEngineImpl::selectAttachmentsByAttachmentIds(const QVector<qint64> &attachmentIds)
{
    return m_storage->attachmentDao()->selectAttachmentsByAttachmentIds(attachmentIds);
}

// The pages are cut from the whole room's map, which is asked of the storage on each call.
EntityPageList engine_impl::AttachmentEngineImpl::attachmentPagesByRoomId(qint64 roomId, int entriesPerPage)
{
    return m_storage->attachmentDao()->attachmentIdToLastModifiedMap(roomId).toEntityPages(entriesPerPage);
}

QByteArray engine_impl::AttachmentEngineImpl::attachmentSummaryChecksumByRoomId(qint64 roomId, int entriesPerPage)
{
    return m_storage->attachmentDao()->attachmentSummaryChecksumByRoomId(roomId, entriesPerPage);
}

// The same lookup picks the ids in deleteAttachmentsByRoomIdAndAttachmentIdRange, so it shows what
// that call would delete.
EntityIdToLastModifiedMap engine_impl::AttachmentEngineImpl::attachmentIdToLastModifiedMap(qint64 roomId,
                                                                                           const EntityIdRange &range)
{
    return m_storage->attachmentDao()->attachmentIdToLastModifiedMap(roomId, range);
}

// Covers the whole room; attachmentPagesByRoomId splits this same map into pages.
EntityIdToLastModifiedMap engine_impl::AttachmentEngineImpl::attachmentIdToLastModifiedMap(qint64 roomId)
{
    return m_storage->attachmentDao()->attachmentIdToLastModifiedMap(roomId);
}

qint64 engine_impl::AttachmentEngineImpl::attachmentCount()
{
    return m_storage->attachmentDao()->attachmentCount();
}
