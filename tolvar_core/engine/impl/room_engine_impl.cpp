/*
 * Keeps rooms and their dependent data consistent: it checks arguments, writes through the DAOs
 * and announces each finished change with one event. Deleting a room or clearing its history first
 * collects the ids and users that the event will need, then removes tasks, attachments and
 * messages in that order. Tasks and the relations of a deleted room go through their own engines,
 * other rows straight through the DAOs. Refused calls log the reason and return without an event,
 * so callers learn of success from the signal. The selects build on one another, from a user's
 * relations to rooms to filtered ids.
 */
#include "engine/impl/room_engine_impl.h"

#include "engine/attachment_download_task_engine.h"
#include "engine/attachment_upload_task_engine.h"
#include "engine/engine.h"
#include "engine/engine_events.h"
#include "engine/engine_util.h"
#include "engine/text_message_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "persistent_data_entities/attachment_list.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/user.h"
#include "storage/attachment_dao.h"
#include "storage/room_dao.h"
#include "storage/storage.h"
#include "storage/text_message_dao.h"
#include "storage/user_dao.h"
#include "storage/user_to_room_relation_dao.h"
#include "vudov_core/peer_text.h"

#include <QDateTime>
#include <QDebug>

#include <algorithm>

namespace {

// A room's text for a log line: its name is a peer's text.
QString loggable(const Room &room)
{
    // The result is already quoted, which is why the callers stream it with noquote(): QDebug
    // would otherwise quote and escape it a second time.
    return PeerText::quotedForLog(room.toString());
}

} // namespace

engine_impl::RoomEngineImpl::RoomEngineImpl(Storage *storage, Engine *engine)
    : RoomEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
}

qint64 engine_impl::RoomEngineImpl::nextRoomId()
{
    return m_storage->roomDao()->nextRoomId();
}

void engine_impl::RoomEngineImpl::createRoom(const Room &room, const UserToRoomRelationList &relations)
{
    if (room.isNull()) {
        qCritical().noquote() << "Wrong room argument:" << loggable(room);
        return;
    }
    if (relations.isEmpty()) {
        qCritical() << "Wrong userToRoomRelations argument: is empty";
        return;
    }
    RoomDao *rooms = m_storage->roomDao();
    // An existing id is refused here rather than overwritten; changes to a stored room go through
    // updateRoom.
    if (!rooms->findRoomByRoomId(room.roomId()).isNull()) {
        qCritical() << "Room already exists with roomId=" << room.roomId();
        return;
    }
    UserDao *users = m_storage->userDao();
    // The whole list is checked before the first insert, so one bad relation refuses the call with
    // nothing written.
    for (const UserToRoomRelation &relation : relations) {
        if (users->findUserByUserId(relation.userId()).isNull()) {
            qCritical() << "Wrong UserToRoomRelation: user not found by userId:" << relation.userId();
            return;
        }
        if (relation.roomId() != room.roomId()) {
            qCritical() << "Wrong UserToRoomRelation: userToRoomRelation.roomId() != room.roomId()";
            return;
        }
    }
    // The room goes in before its relations, which refer to it by id. The event waits for the last
    // relation, so a listener that looks the room up finds its members too.
    rooms->insertRoom(room);
    UserToRoomRelationDao *relationDao = m_storage->userToRoomRelationDao();
    for (const UserToRoomRelation &relation : relations)
        relationDao->insertUserToRoomRelation(relation);
    emit engineEvent(RoomCreatedEngineEvent(room.roomId()));
}

void engine_impl::RoomEngineImpl::createPrivateRoom(qint64 firstUserId, qint64 secondUserId)
{
    // Just the second user is checked here. An unknown first user is caught by createRoom, which
    // looks up the user of each relation before it writes.
    if (m_storage->userDao()->findUserByUserId(secondUserId).isNull()) {
        qCritical() << QStringLiteral("User not found by user-id=") + QString::number(secondUserId);
        return;
    }
    // Taken from the engine rather than used as this, so the calls below go to whichever room
    // engine the Engine hands out.
    RoomEngine *engine = m_engine->roomEngine();
    if (engine->havePrivateRoomInCommon(firstUserId, secondUserId)) {
        qCritical() << "Private room already exists";
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A private room is stored with an empty name, and its two time arguments start out equal.
    const Room room(engine->nextRoomId(), RoomType::Private, QString(), RoomProperties(), now, now);
    engine->createRoom(
        room, UserToRoomRelationList {UserToRoomRelation(firstUserId, room.roomId(), UserToRoomRelationProperties()),
                                      UserToRoomRelation(secondUserId, room.roomId(), UserToRoomRelationProperties())});
}

void engine_impl::RoomEngineImpl::updateRoom(const Room &room)
{
    RoomDao *rooms = m_storage->roomDao();
    // An update never creates a room: an unknown id is logged and nothing is emitted.
    if (rooms->findRoomByRoomId(room.roomId()).isNull()) {
        qCritical() << roomNotFoundText(room.roomId());
        return;
    }
    rooms->updateRoom(room);
    emit engineEvent(RoomUpdatedEngineEvent(room.roomId()));
}

void engine_impl::RoomEngineImpl::deleteAttachmentTasks(const FlatSet<qint64> &attachmentIds)
{
    // Both callers run this while the attachment rows still exist, so no task outlives the
    // attachment it belongs to.
    m_engine->attachmentUploadTaskEngine()->deleteAttachmentUploadTasksByAttachmentIds(attachmentIds.vector());
    m_engine->attachmentDownloadTaskEngine()->deleteAttachmentDownloadTasksByAttachmentIds(attachmentIds.vector());
}

// Children before parents at every step: the schema's foreign keys have no
// cascades of their own.
void engine_impl::RoomEngineImpl::deleteRoom(qint64 roomId)
{
    RoomDao *rooms = m_storage->roomDao();
    // This copy serves the log lines further down, where the row itself is already gone.
    const Room room = rooms->findRoomByRoomId(roomId);
    if (room.isNull()) {
        qCritical() << roomNotFoundText(roomId);
        return;
    }
    qDebug().noquote() << "Start deleting the room:" << loggable(room);
    // Read before the relations are deleted below; afterwards the set would come out empty and the
    // event would name nobody to notify.
    const FlatSet<qint64> usersToNotify =
        m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByRoomId(roomId).userIds();
    AttachmentDao *attachments = m_storage->attachmentDao();
    // Collected while the rows exist: the ids are needed now to find the tasks, and later in the
    // event.
    const FlatSet<qint64> deletedAttachmentIds = attachments->attachmentIdToLastModifiedMap(roomId).entityIds();
    deleteAttachmentTasks(deletedAttachmentIds);
    attachments->deleteAttachmentsByRoomId(roomId);
    m_storage->textMessageDao()->deleteTextMessagesByRoomId(roomId);
    // Goes through the relation engine, not the DAO, and has to come before the room's own row, to
    // which the relations refer.
    m_engine->userToRoomRelationEngine()->deleteAllUserToRoomRelationsByRoomId(roomId);
    rooms->deleteRoomByRoomId(roomId);
    // Success is judged by looking the room up again. If it is still there, no
    // RoomDeletedEngineEvent goes out.
    if (!rooms->findRoomByRoomId(roomId).isNull()) {
        qCritical().noquote() << "Cannot delete room:" << loggable(room);
        return;
    }
    qDebug().noquote() << "Room deleted successfully:" << loggable(room);
    emit engineEvent(RoomDeletedEngineEvent(roomId, deletedAttachmentIds, usersToNotify));
}

void engine_impl::RoomEngineImpl::clearChatHistory(qint64 roomId, const TimeRange &createdTimeRange)
{
    const Room room = m_storage->roomDao()->findRoomByRoomId(roomId);
    if (room.isNull()) {
        qCritical() << roomNotFoundText(roomId);
        return;
    }
    qDebug().noquote() << "Start clearing chat history in:" << loggable(room);
    TextMessageDao *textMessages = m_storage->textMessageDao();
    // Turns the time range into a range of top-level message ids. Threads are chosen by this range
    // alone, so a reply goes or stays with its top-level message, whatever its own creation time.
    const EntityIdRange range =
        textMessages->topLevelTextMessageIdRangeByRoomIdAndCreatedTimeRange(roomId, createdTimeRange);
    // Each thread's replies before its top-level message.
    QVector<qint64> textMessageIds;
    {
        const DiscussionChart chart = m_engine->textMessageEngine()->discussionChartByRoomId(roomId);
        for (const qint64 topLevelId : chart.topLevelTextMessageIds()) {
            if (!range.contains(topLevelId))
                continue;
            // With message 10 in the range and replies 12 and 15 in its thread, the list gets the
            // replies first and 10 after them. The deletion loop below relies on this order.
            for (const qint64 replyId : chart.textMessageIdsInDiscussion(topLevelId))
                textMessageIds.append(replyId);
            textMessageIds.append(topLevelId);
        }
        // A reply whose parent is gone (its author was deleted) belongs to no
        // thread that remains: it goes when it was created in the range.
        const DiscussionChart::TextMessageCreatedUtcMillis &createdUtcMillis = chart.textMessageCreatedUtcMillis();
        const DiscussionChart::DiscussionTextMessageIds &discussions = chart.discussionTextMessageIds();
        for (auto discussion = discussions.constBegin(); discussion != discussions.constEnd(); ++discussion) {
            const qint64 parentId = discussion.key();
            // Two kinds of parent are passed over. One that is top-level and in the range had its
            // replies listed by the loop above, and a second pass would list them twice. One that
            // is still stored keeps its replies, even those created within the time range.
            if ((chart.topLevelTextMessageIds().contains(parentId) && range.contains(parentId))
                || !textMessages->findTextMessageByTextMessageId(parentId).isNull())
                continue;
            for (const qint64 replyId : discussion.value()) {
                // The range is half-open: from 1000 to 2000, a reply created at 1000 goes and one
                // created at 2000 stays. A reply without a creation time in the chart stays as
                // well.
                const auto created = createdUtcMillis.constFind(replyId);
                if (created != createdUtcMillis.constEnd() && created.value() >= createdTimeRange.fromUtcMillis()
                    && created.value() < createdTimeRange.toUtcMillis())
                    textMessageIds.append(replyId);
            }
        }
    }
    // A chart restored from an older snapshot may still name a message that
    // is gone or lies in another room: it is passed over, and the rest of
    // the room is cleared.
    textMessageIds.erase(std::remove_if(textMessageIds.begin(), textMessageIds.end(),
                                        [textMessages, roomId](qint64 textMessageId) {
                                            // std::remove_if keeps the order of what remains, so
                                            // replies still stand before their top-level message
                                            // after the filtering.
                                            const TextMessage textMessage =
                                                textMessages->findTextMessageByTextMessageId(textMessageId);
                                            // The room is compared too, because the deletes below
                                            // go by message id alone and would otherwise reach
                                            // into another room.
                                            if (!textMessage.isNull() && textMessage.roomId() == roomId)
                                                return false;
                                            qWarning() << "Clear chat history: text message" << textMessageId
                                                       << "is not in room" << roomId << "; skipped";
                                            return true;
                                        }),
                         textMessageIds.end());
    // With nothing to delete, no tasks are touched and no event is emitted.
    if (textMessageIds.isEmpty())
        return;
    AttachmentDao *attachments = m_storage->attachmentDao();
    // Gathered over all the messages before the first deletion, as the tasks have to go first and
    // the event lists the ids.
    QVector<qint64> attachmentIds;
    for (const qint64 textMessageId : textMessageIds)
        attachmentIds += attachments->selectAttachmentsByTextMessageId(textMessageId).attachmentIds();
    const FlatSet<qint64> deletedAttachmentIds(attachmentIds);
    deleteAttachmentTasks(deletedAttachmentIds);
    // For each message its attachments go before the message itself, since they refer to it.
    for (const qint64 textMessageId : textMessageIds) {
        attachments->deleteAttachmentsByTextMessageId(textMessageId);
        textMessages->deleteTextMessageByTextMessageId(textMessageId);
    }
    // Unlike in deleteRoom, this can be read last: clearing the history leaves the room's
    // relations in place.
    const FlatSet<qint64> usersToNotify =
        m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByRoomId(roomId).userIds();
    emit engineEvent(ChatHistoryClearedEngineEvent(roomId, deletedAttachmentIds, usersToNotify));
}

Room engine_impl::RoomEngineImpl::findRoomByRoomId(qint64 roomId)
{
    return m_storage->roomDao()->findRoomByRoomId(roomId);
}

Room engine_impl::RoomEngineImpl::findPrivateRoomByUserIds(qint64 userId, qint64 otherUserId)
{
    // A user shares each of their rooms with themselves, so without this check the first private
    // one would be returned.
    if (userId == otherUserId)
        return Room();
    UserToRoomRelationDao *relations = m_storage->userToRoomRelationDao();
    const UserToRoomRelationList own = relations->selectUserToRoomRelationsByUserId(userId);
    const UserToRoomRelationList other = relations->selectUserToRoomRelationsByUserId(otherUserId);
    // Compares the relations pairwise and loads a room just for ids found on both sides. With
    // rooms 3, 5 and 8 against 5 and 8, where 5 is not private and 8 is, room 5 is passed over and
    // 8 returned. A null Room means that there is no match.
    for (const UserToRoomRelation &a : own) {
        for (const UserToRoomRelation &b : other) {
            if (a.roomId() != b.roomId())
                continue;
            const Room room = m_storage->roomDao()->findRoomByRoomId(a.roomId());
            // A relation whose room is missing ends the search with a null Room, even if a later
            // pair might match.
            if (room.isNull()) {
                qCritical() << "Foreign key violation. Must never happen.";
                return Room();
            }
            if (room.roomType() == RoomType::Private)
                return room;
        }
    }
    return Room();
}

RoomList engine_impl::RoomEngineImpl::selectRoomsByRoomIds(const QVector<qint64> &roomIds)
{
    return m_storage->roomDao()->selectAllRooms().filterByRoomIds(roomIds);
}

RoomList engine_impl::RoomEngineImpl::selectRoomsByUserId(qint64 userId)
{
    const FlatSet<qint64> roomIds =
        m_storage->userToRoomRelationDao()->selectUserToRoomRelationsByUserId(userId).roomIds();
    // Room by room, in ascending id order as the whole table would give them:
    // the whole list is rebuilt after every room written, which for a few
    // rooms of a user costs far more than their lookups.
    RoomDao *rooms = m_storage->roomDao();
    RoomList result;
    for (const qint64 roomId : roomIds.vector()) {
        const Room room = rooms->findRoomByRoomId(roomId);
        // A relation without a stored room is left out silently, while findPrivateRoomByUserIds
        // logs that case.
        if (!room.isNull())
            result.append(room);
    }
    return result;
}

RoomList engine_impl::RoomEngineImpl::selectRoomsByUserIdAndRoomType(qint64 userId, RoomType roomType)
{
    return selectRoomsByUserId(userId).filterByRoomType(roomType);
}

QVector<qint64> engine_impl::RoomEngineImpl::selectRoomIdsByUserIdAndRoomType(qint64 userId, RoomType roomType)
{
    return selectRoomsByUserIdAndRoomType(userId, roomType).roomIds();
}

RoomList engine_impl::RoomEngineImpl::selectAllRooms()
{
    return m_storage->roomDao()->selectAllRooms();
}

bool engine_impl::RoomEngineImpl::havePrivateRoomInCommon(qint64 userId, qint64 otherUserId)
{
    RoomEngine *engine = m_engine->roomEngine();
    // Compares ids of private rooms, so sharing a room of another type does not count. Given the
    // same id twice, the answer is true as soon as that user has a private room, whereas
    // findPrivateRoomByUserIds returns a null Room.
    const QVector<qint64> own = engine->selectRoomIdsByUserIdAndRoomType(userId, RoomType::Private);
    const QVector<qint64> other = engine->selectRoomIdsByUserIdAndRoomType(otherUserId, RoomType::Private);
    for (const qint64 roomId : own) {
        if (other.contains(roomId))
            return true;
    }
    return false;
}

bool engine_impl::RoomEngineImpl::isUserRelatedToRoom(qint64 userId, qint64 roomId)
{
    // Decided from the rooms that could be loaded, not from the relations themselves: a relation
    // to a room that is not stored gives false.
    return m_engine->roomEngine()->selectRoomsByUserId(userId).roomIds().contains(roomId);
}
