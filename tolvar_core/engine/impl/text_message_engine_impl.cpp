/*
 * Creates, changes, deletes and looks up the text messages of rooms, and tells listeners of
 * changes by engineEvent. Creating and updating pass through insertTextMessageChecked() and
 * updateTextMessageChecked(), which check the id, author and room and leave the created or updated
 * event to their caller. Deletion works from the inside out: replies, attachments, the message,
 * then its event. Simple queries go straight to the DAO behind m_storage, whereas several methods
 * call back through m_engine->textMessageEngine() and so reach whatever implementation the engine
 * hands out. Refused input is logged as critical and skipped.
 */
#include "engine/impl/text_message_engine_impl.h"

#include "engine/attachment_engine.h"
#include "engine/engine.h"
#include "engine/engine_events.h"
#include "engine/engine_util.h"
#include "engine/local_data_item_engine.h"
#include "engine/room_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "persistent_data_entities/room.h"
#include "persistent_data_entities/user.h"
#include "storage/attachment_dao.h"
#include "storage/room_dao.h"
#include "storage/storage.h"
#include "storage/text_message_dao.h"
#include "storage/user_dao.h"

#include <QDateTime>
#include <QDebug>

#include <algorithm>

namespace {

// The ids alone: the map goes before the caller's first write, so the
// storage cache changes its own map in place instead of copying it.
QVector<qint64> keysOf(const EntityIdToLastModifiedMap &map)
{
    QVector<qint64> ids;
    ids.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        ids.append(it.key());
    return ids;
}

// QMap iterates in ascending key order, so the list is sorted by message id, and two maps with the
// same keys give lists that match entry by entry.
TextMessageList valuesOf(const QMap<qint64, TextMessage> &map)
{
    return TextMessageList(map.values());
}

} // namespace

engine_impl::TextMessageEngineImpl::TextMessageEngineImpl(Storage *storage, Engine *engine)
    : TextMessageEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
}

// The author is looked up first, so a message lacking both author and room yields just the line
// about the user. Nothing is written, which lets callers run this before a deletion they could not
// take back.
bool engine_impl::TextMessageEngineImpl::hasAuthorAndRoom(const TextMessage &textMessage)
{
    if (m_storage->userDao()->findUserByUserId(textMessage.userId()).isNull()) {
        qCritical() << userNotFoundText(textMessage.userId());
        return false;
    }
    if (m_storage->roomDao()->findRoomByRoomId(textMessage.roomId()).isNull()) {
        qCritical() << roomNotFoundText(textMessage.roomId());
        return false;
    }
    return true;
}

// Emits no event itself: createTextMessage() announces one message at once,
// insertOrUpdateTextMessages() a whole batch at its end.
bool engine_impl::TextMessageEngineImpl::insertTextMessageChecked(const TextMessage &textMessage)
{
    TextMessageDao *dao = m_storage->textMessageDao();
    // An id in use is refused, not overwritten; replacing a message needs the old one deleted
    // first, as the re-keying paths do.
    if (!dao->findTextMessageByTextMessageId(textMessage.textMessageId()).isNull()) {
        qCritical() << textMessageAlreadyExistsText(textMessage.textMessageId());
        return false;
    }
    if (!hasAuthorAndRoom(textMessage))
        return false;
    dao->insertTextMessage(textMessage);
    return true;
}

// The pointer oldTextMessage must not be null; it is filled only when the result is true.
bool engine_impl::TextMessageEngineImpl::updateTextMessageChecked(const TextMessage &textMessage,
                                                                  TextMessage *oldTextMessage)
{
    TextMessageDao *dao = m_storage->textMessageDao();
    // Read before any write: after the deletion below, this copy is the source of the old form
    // that the caller gets.
    const TextMessage stored = dao->findTextMessageByTextMessageId(textMessage.textMessageId());
    if (stored.isNull()) {
        qCritical() << textMessageNotFoundText(textMessage.textMessageId());
        return false;
    }
    // A move is checked before the deletion: a refused one keeps the message.
    if (!hasAuthorAndRoom(textMessage))
        return false;
    // With the same keys the message is changed in place, and its replies and attachments stay.
    // Moving message 10 from room 1 to room 2 takes the other branch.
    if (textMessage.hasSameKeys(stored)) {
        dao->updateTextMessage(textMessage);
    } else {
        qWarning() << "TextMessage database keys or parent changed";
        // The old form must go first, since the insert refuses an id still in use. The deletion
        // also covers the replies and attachments, and the insert brings back the message alone.
        m_engine->textMessageEngine()->deleteTextMessageByTextMessageId(textMessage.textMessageId());
        insertTextMessageChecked(textMessage);
    }
    *oldTextMessage = stored;
    return true;
}

qint64 engine_impl::TextMessageEngineImpl::nextTextMessageId()
{
    return m_storage->textMessageDao()->nextTextMessageId();
}

void engine_impl::TextMessageEngineImpl::createTextMessage(const TextMessage &textMessage)
{
    if (insertTextMessageChecked(textMessage))
        emit engineEvent(TextMessagesCreatedEngineEvent(TextMessageList(textMessage), true));
}

qint64 engine_impl::TextMessageEngineImpl::createTextMessage(qint64 userId, qint64 roomId, qint64 parentTextMessageId,
                                                             TextMessageType textMessageType,
                                                             TextMarkupType textMarkupType, const QString &text,
                                                             const TextMessageProperties &properties)
{
    // One reading of the clock serves the author's read time and both time arguments of the
    // message, so the three agree exactly.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    TextMessageProperties authorHasRead = properties;
    // Replaces whatever read timestamps the passed properties carried: a new message counts as
    // read by its author alone. For userId 7 the result is a single entry, 7 with the time now.
    authorHasRead.setTextMessageReadTimestamps(TextMessageReadTimestamps {{userId, now}});
    TextMessageEngine *textMessages = m_engine->textMessageEngine();
    const qint64 textMessageId = textMessages->nextTextMessageId();
    // This call returns nothing, so a refusal does not come back from it; the id returned below is
    // the one drawn beforehand and by itself does not show that the message was stored.
    textMessages->createTextMessage(TextMessage(textMessageId, userId, roomId, parentTextMessageId, textMessageType,
                                                textMarkupType, text, authorHasRead, now, now));
    return textMessageId;
}

void engine_impl::TextMessageEngineImpl::updateTextMessage(const TextMessage &textMessage)
{
    TextMessage old;
    if (updateTextMessageChecked(textMessage, &old))
        emit engineEvent(TextMessagesUpdatedEngineEvent(TextMessageList(textMessage), TextMessageList(old)));
}

// Each message is handled by itself: a refused one is logged and the rest go on. Created and
// updated messages are collected and announced after the loop, so listeners get at most one event
// of each kind, when the whole list has been written.
void engine_impl::TextMessageEngineImpl::insertOrUpdateTextMessages(const TextMessageList &textMessages)
{
    TextMessageEngine *engine = m_engine->textMessageEngine();
    QMap<qint64, TextMessage> created;
    QMap<qint64, TextMessage> updated;
    QMap<qint64, TextMessage> replaced;
    for (const TextMessage &textMessage : textMessages) {
        const qint64 id = textMessage.textMessageId();
        // Looked up anew for each entry, because an earlier entry may have changed the answer: an
        // id that occurs twice is inserted the first time and found as stored the second time.
        const TextMessage stored = engine->findTextMessageByTextMessageId(id);
        if (stored.isNull()) {
            if (insertTextMessageChecked(textMessage))
                created[id] = textMessage;
        } else if (!textMessage.hasSameKeys(stored)) {
            // Re-keyed: checked before the deletion, so a refused one stays.
            if (!hasAuthorAndRoom(textMessage))
                continue;
            engine->deleteTextMessageByTextMessageId(id);
            // The replacement is reported as created, to match the deletion before it. This is why
            // the case is split off here and not left to updateTextMessageChecked(), after which
            // it would be reported as an update.
            if (insertTextMessageChecked(textMessage))
                created[id] = textMessage;
        } else {
            TextMessage old;
            // The keys are known to match in this branch, so the update happens in place and no
            // thread is deleted.
            if (updateTextMessageChecked(textMessage, &old)) {
                // Both maps get the id together; this keeps the new and old lists of the updated
                // event aligned.
                updated[id] = textMessage;
                replaced[id] = old;
            }
        }
    }
    // A list with the unknown id 11 and the stored id 5 gives one created event with 11, then one
    // updated event with the new and the old form of 5. A kind without messages sends nothing.
    if (!created.isEmpty())
        emit engineEvent(TextMessagesCreatedEngineEvent(valuesOf(created), false));
    if (!updated.isEmpty())
        emit engineEvent(TextMessagesUpdatedEngineEvent(valuesOf(updated), valuesOf(replaced)));
}

// Replies go before their parent, so no stored reply is left pointing at a missing message. The
// copy read at the start supplies the event once the stored message is gone. An unknown id is
// logged and ends the call without an event.
void engine_impl::TextMessageEngineImpl::deleteTextMessageByTextMessageId(qint64 textMessageId)
{
    TextMessageDao *dao = m_storage->textMessageDao();
    const TextMessage textMessage = dao->findTextMessageByTextMessageId(textMessageId);
    if (textMessage.isNull()) {
        qCritical() << textMessageNotFoundText(textMessageId);
        return;
    }
    // The reply ids as a copy of their own, and the chart gone before the
    // first write: the storage cache changes its chart in place, which a
    // copy still held here would turn into a copy of the whole room.
    QVector<qint64> replyIds;
    {
        const DiscussionChart chart = dao->discussionChartByRoomId(textMessage.roomId());
        // Without a discussion under this id, replyIds stays empty, and that is where the
        // recursion ends.
        if (chart.hasDiscussion(textMessageId)) {
            const FlatSet<qint64> inChart = chart.textMessageIdsInDiscussion(textMessageId);
            replyIds.reserve(inChart.vector().size());
            // Copied element by element: assigning the QVector would only share its buffer until
            // one side changes.
            std::copy(inChart.vector().cbegin(), inChart.vector().cend(), std::back_inserter(replyIds));
        }
    }
    deleteEach(replyIds);
    AttachmentEngine *attachments = m_engine->attachmentEngine();
    // Attachments are removed through their own engine and not directly through the DAO, and while
    // the message they belong to still exists.
    for (const Attachment &attachment : m_storage->attachmentDao()->selectAttachmentsByTextMessageId(textMessageId))
        attachments->deleteAttachmentByAttachmentId(attachment.attachmentId());
    dao->deleteTextMessageByTextMessageId(textMessageId);
    emit engineEvent(TextMessageDeletedEngineEvent(textMessage));
}

// Each id takes the full deletion, with replies and attachments. An id that already went with an
// earlier one is logged as not found and passed over: with 10 and its reply 12 in the vector, 10
// takes 12 along, and the later turn of 12 changes nothing.
void engine_impl::TextMessageEngineImpl::deleteEach(const QVector<qint64> &textMessageIds)
{
    TextMessageEngine *engine = m_engine->textMessageEngine();
    for (const qint64 textMessageId : textMessageIds)
        engine->deleteTextMessageByTextMessageId(textMessageId);
}

void engine_impl::TextMessageEngineImpl::deleteTextMessagesByUserId(qint64 userId)
{
    // Messages go with their threads, so replies that other users wrote under this user's messages
    // are deleted as well.
    deleteEach(m_storage->textMessageDao()->selectTextMessageIdsByUserId(userId));
}

void engine_impl::TextMessageEngineImpl::deleteTextMessagesByRoomId(qint64 roomId)
{
    deleteEach(keysOf(m_storage->textMessageDao()->textMessageIdToLastModifiedMap(roomId)));
}

void engine_impl::TextMessageEngineImpl::deleteTextMessagesByRoomIdAndTextMessageIdRange(qint64 roomId,
                                                                                         const EntityIdRange &range)
{
    // The range selects where deletions start, not where they end: a reply outside it still goes
    // when the message it belongs to lies inside.
    deleteEach(keysOf(m_storage->textMessageDao()->textMessageIdToLastModifiedMap(roomId, range)));
}

TextMessage engine_impl::TextMessageEngineImpl::findTextMessageByTextMessageId(qint64 textMessageId)
{
    return m_storage->textMessageDao()->findTextMessageByTextMessageId(textMessageId);
}

// The neighbour is found by id within the same room, not by time. With ids 3, 5 and 9 in the room,
// 9 gives 5, 5 gives 3, and 3 gives a null message, as does an unknown id.
TextMessage engine_impl::TextMessageEngineImpl::findPrecedingTextMessageByTextMessageId(qint64 textMessageId)
{
    TextMessageDao *dao = m_storage->textMessageDao();
    const TextMessage textMessage = dao->findTextMessageByTextMessageId(textMessageId);
    if (textMessage.isNull())
        return TextMessage();
    const EntityIdToLastModifiedMap map =
        m_engine->textMessageEngine()->textMessageIdToLastModifiedMap(textMessage.roomId());
    // Both tests guard the step back below: in an empty map there is no entry before the end, and
    // before the first key there is none either.
    if (map.isEmpty() || map.firstKey() == textMessageId)
        return TextMessage();
    // An id missing from the map is found at its end: after its last key.
    auto position = map.constFind(textMessageId);
    --position;
    return dao->findTextMessageByTextMessageId(position.key());
}

TextMessage engine_impl::TextMessageEngineImpl::lastTextMessageInRoom(qint64 roomId)
{
    const TextMessageList latest = m_storage->textMessageDao()->selectLatestTextMessagesInRoom(roomId, 0, 1);
    // Calling first() on an empty list is not allowed, so a room without messages is answered with
    // a null message.
    return latest.isEmpty() ? TextMessage() : latest.first();
}

TextMessage engine_impl::TextMessageEngineImpl::lastTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    return m_storage->textMessageDao()->lastTextMessageByUserIdAndRoomId(userId, roomId);
}

TextMessage engine_impl::TextMessageEngineImpl::lastTopLevelTextMessageInRoom(qint64 roomId)
{
    return m_storage->textMessageDao()->lastTopLevelTextMessageInRoom(roomId);
}

TextMessage engine_impl::TextMessageEngineImpl::lastTopLevelTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    const QVector<qint64> ids = m_storage->textMessageDao()->selectTextMessageIdsByUserIdAndRoomId(userId, roomId);
    TextMessageEngine *engine = m_engine->textMessageEngine();
    // Walks from the back and stops at the first message outside a discussion, which spares
    // loading the older ones. The result is the latest only because the ids are taken to come in
    // ascending order; a change of the DAO's order would change the answer.
    for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
        const TextMessage textMessage = engine->findTextMessageByTextMessageId(*it);
        if (!textMessage.isInDiscussion())
            return textMessage;
    }
    return TextMessage();
}

// The top-level message itself counts as part of the discussion. An unknown id leads to a null
// message, and for the id of a reply only that reply is looked at, since
// discussionTextMessageIds() returns an empty set for both.
TextMessage engine_impl::TextMessageEngineImpl::lastTextMessageByUserIdInDiscussion(qint64 userId,
                                                                                    qint64 topLevelTextMessageId)
{
    TextMessageEngine *engine = m_engine->textMessageEngine();
    QVector<qint64> ids = engine->discussionTextMessageIds(topLevelTextMessageId).vector();
    // Put in front so that the backward walk reaches it last. With top-level id 10 and replies 12
    // and 15 the vector becomes 10, 12, 15, and the messages are tried as 15, 12, 10.
    if (ids.isEmpty() || ids.first() != topLevelTextMessageId)
        ids.prepend(topLevelTextMessageId);
    for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
        const TextMessage textMessage = engine->findTextMessageByTextMessageId(*it);
        if (textMessage.userId() == userId)
            return textMessage;
    }
    return TextMessage();
}

TextMessageList
engine_impl::TextMessageEngineImpl::selectTextMessagesByTextMessageIdsAndUserId(const QVector<qint64> &textMessageIds,
                                                                                qint64 userId)
{
    TextMessageList textMessages = m_storage->textMessageDao()->selectTextMessagesByTextMessageIds(textMessageIds);
    // Messages in rooms the user has no relation to are dropped without a log line, so the result
    // can be shorter than the list of ids.
    const FlatSet<qint64> roomIds = m_engine->userToRoomRelationEngine()->roomIdsByUserId(userId);
    // remove_if only moves the kept messages to the front, in their old order, and erase then cuts
    // off the leftover tail. With messages from rooms 1, 2, 1 and a user related to room 1 alone,
    // the first and third remain.
    textMessages.erase(
        std::remove_if(textMessages.begin(), textMessages.end(),
                       [&roomIds](const TextMessage &textMessage) { return !roomIds.contains(textMessage.roomId()); }),
        textMessages.end());
    return textMessages;
}

TextMessageList
engine_impl::TextMessageEngineImpl::selectTextMessagesByRoomIdsAndTextMessageType(const QVector<qint64> &roomIds,
                                                                                  TextMessageType textMessageType)
{
    return m_storage->textMessageDao()->selectTextMessagesByRoomIdsAndTextMessageType(roomIds, textMessageType);
}

IssueChart engine_impl::TextMessageEngineImpl::issueChart(const IssueFilter &issueFilter)
{
    return m_storage->textMessageDao()->issueChart(issueFilter);
}

QVector<qint64> engine_impl::TextMessageEngineImpl::selectMeetingTextMessageIdsByUserId(qint64 userId)
{
    const QVector<qint64> roomIds = m_engine->roomEngine()->selectRoomsByUserId(userId).roomIds();
    TextMessageList meetings =
        m_storage->textMessageDao()->selectTextMessagesByRoomIdsAndTextMessageType(roomIds, TextMessageType::Meeting);
    // Sorted as messages, before they are reduced to ids, so the ids follow the order that
    // TextMessageList::sort() defines and not the one in which the DAO returned them.
    meetings.sort();
    return meetings.textMessageIds();
}

EntityIdToLastModifiedMap engine_impl::TextMessageEngineImpl::textMessageIdToLastModifiedMap(qint64 roomId,
                                                                                             const EntityIdRange &range)
{
    return m_storage->textMessageDao()->textMessageIdToLastModifiedMap(roomId, range);
}

EntityIdToLastModifiedMap engine_impl::TextMessageEngineImpl::textMessageIdToLastModifiedMap(qint64 roomId)
{
    return m_storage->textMessageDao()->textMessageIdToLastModifiedMap(roomId);
}

DiscussionChart engine_impl::TextMessageEngineImpl::discussionChartByRoomId(qint64 roomId)
{
    return m_storage->textMessageDao()->discussionChartByRoomId(roomId);
}

// An unknown id and the id of a reply both give an empty set; the log line is what tells the two
// apart.
FlatSet<qint64> engine_impl::TextMessageEngineImpl::discussionTextMessageIds(qint64 topLevelTextMessageId)
{
    TextMessageEngine *engine = m_engine->textMessageEngine();
    const TextMessage textMessage = engine->findTextMessageByTextMessageId(topLevelTextMessageId);
    if (textMessage.isNull()) {
        qCritical() << textMessageNotFoundText(topLevelTextMessageId);
        return FlatSet<qint64>();
    }
    if (textMessage.isInDiscussion()) {
        qCritical() << topLevelTextMessageExpectedText(topLevelTextMessageId);
        return FlatSet<qint64>();
    }
    return engine->discussionChartByRoomId(textMessage.roomId()).textMessageIdsInDiscussion(topLevelTextMessageId);
}

QVector<qint64> engine_impl::TextMessageEngineImpl::discussionUserIds(qint64 topLevelTextMessageId)
{
    TextMessageEngine *engine = m_engine->textMessageEngine();
    QVector<qint64> userIds;
    const FlatSet<qint64> replyIds = engine->discussionTextMessageIds(topLevelTextMessageId);
    for (const qint64 replyId : replyIds) {
        const TextMessage reply = engine->findTextMessageByTextMessageId(replyId);
        if (reply.isNull()) {
            qCritical() << textMessageNotFoundText(replyId);
            continue;
        }
        // Keeps each author once, in the order of first appearance: replies by users 7, 4 and 7
        // give 7, 4. The linear search is what preserves that order without a second container.
        if (!userIds.contains(reply.userId()))
            userIds.append(reply.userId());
    }
    return userIds;
}

QByteArray engine_impl::TextMessageEngineImpl::textMessageSummaryChecksumByRoomId(qint64 roomId, int entriesPerPage)
{
    return m_storage->textMessageDao()->textMessageSummaryChecksumByRoomId(roomId, entriesPerPage);
}

TextMessageList engine_impl::TextMessageEngineImpl::selectLatestTextMessagesInRoom(qint64 roomId, qint64 textMessageId,
                                                                                   int limit)
{
    return m_storage->textMessageDao()->selectLatestTextMessagesInRoom(roomId, textMessageId, limit);
}

// Keys are message ids, values the read times. An unknown message or one in a room the reader is
// not related to is logged and skipped, and the others are still written.
void engine_impl::TextMessageEngineImpl::setTextMessagesReadTimestamps(qint64 readerUserId,
                                                                       const QMap<qint64, qint64> &readUtcMillis)
{
    TextMessageDao *dao = m_storage->textMessageDao();
    const FlatSet<qint64> roomIds = m_engine->userToRoomRelationEngine()->roomIdsByUserId(readerUserId);
    QMap<qint64, TextMessage> changedById;
    QMap<qint64, TextMessage> storedById;
    for (auto it = readUtcMillis.cbegin(); it != readUtcMillis.cend(); ++it) {
        const TextMessage stored = dao->findTextMessageByTextMessageId(it.key());
        if (stored.isNull()) {
            qCritical() << textMessageNotFoundText(it.key());
            continue;
        }
        if (!roomIds.contains(stored.roomId())) {
            qCritical() << "Cannot set read timestamp because the reader is not related to the room in which the "
                           "text message is located.";
            continue;
        }
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Limits the given time to the span from 0 to now, so that no message is read in the
        // future. With now at 1000, a value of 1500 becomes 1000, -5 becomes 0, and 400 stays.
        const qint64 readAt = std::max<qint64>(0, std::min(it.value(), now));
        // Works on a copy, so stored keeps the old form for the event. Only the reader's own entry
        // is assigned; the read times of other users stay as they were.
        TextMessage changed = stored;
        changed.properties().textMessageReadTimestamps()[readerUserId] = readAt;
        // Set to now and not to readAt: the message changes at this moment, even if it was read
        // long before.
        changed.setLastModifiedUtcMillis(now);
        dao->updateTextMessage(changed);
        changedById[it.key()] = changed;
        storedById[it.key()] = stored;
    }
    // One event covers all changed messages, with new and old forms in matching order; if each
    // entry was skipped, none is sent.
    if (!changedById.isEmpty())
        emit engineEvent(TextMessagesUpdatedEngineEvent(valuesOf(changedById), valuesOf(storedById)));
}

UnreadTextMessagesSummary engine_impl::TextMessageEngineImpl::unreadTextMessagesSummaryByUserId(qint64 userId)
{
    return m_storage->textMessageDao()->unreadTextMessagesSummaryByUserId(userId);
}

// The event carries the reader's id and not the messages. Neither step is left out for an empty
// vector, so the event is sent even if nothing was marked.
void engine_impl::TextMessageEngineImpl::announceMarkedAsRead(const QVector<qint64> &textMessageIds,
                                                              qint64 readerUserId, qint64 readUtcMillis)
{
    m_engine->localDataItemEngine()->createTextMessagesReadTimestampsItems(textMessageIds, readUtcMillis);
    emit engineEvent(TextMessagesMarkedAsReadEngineEvent(readerUserId));
}

// Unlike setTextMessagesReadTimestamps(), this hands the whole vector to the DAO in one call and
// sends the marked-as-read event in place of full new and old messages.
void engine_impl::TextMessageEngineImpl::setTextMessageReadTimestampsByTextMessageIds(
    const QVector<qint64> &textMessageIds, qint64 readerUserId)
{
    // Taken once, so the stored read timestamps and the local items created afterwards hold the
    // same time.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_storage->textMessageDao()->setTextMessageReadTimestampsByTextMessageIds(textMessageIds, readerUserId, now);
    announceMarkedAsRead(textMessageIds, readerUserId, now);
}

void engine_impl::TextMessageEngineImpl::setReadTimestampsForUnreadTextMessagesInRoom(qint64 roomId,
                                                                                      qint64 readerUserId)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The caller knows only the room, so the DAO has to report which messages it marked; the local
    // items are created for exactly those ids.
    const QVector<qint64> marked =
        m_storage->textMessageDao()->setReadTimestampsForUnreadTextMessagesInRoom(roomId, readerUserId, now);
    announceMarkedAsRead(marked, readerUserId, now);
}

QVector<qint64> engine_impl::TextMessageEngineImpl::selectUserIdsWhoCreatedTextMessagesInRoom(qint64 roomId)
{
    return m_storage->textMessageDao()->selectUserIdsWhoCreatedTextMessagesInRoom(roomId);
}

qint64 engine_impl::TextMessageEngineImpl::textMessageCount()
{
    return m_storage->textMessageDao()->textMessageCount();
}
