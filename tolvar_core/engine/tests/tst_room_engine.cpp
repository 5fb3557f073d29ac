/*
 * Checks how rooms are created, looked up, renamed, deleted and cleared of messages, comparing
 * events, log lines, stored rows and, for creation, the SQL writes. The first suite seeds users,
 * rooms, messages, attachments and transfer tasks with fixed ids, so that the order of a whole
 * deletion cascade can be written out as a list. The second suite clears rooms holding replies
 * whose parent is missing or sits in another room. It reads the result from the database file as
 * well as through the storage, and waits for the engine's transaction to end before it does. Both
 * suites run over plain SQLite and over the storage cache.
 */
#include "engine/engine_util.h"
#include "engine/room_engine.h"
#include "engine/text_message_engine.h"
#include "engine/user_engine.h"
#include "engine_testing/engine_test_util.h"
#include "persistent_data_entities/discussion_chart.h"
#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "storage/attachment_dao.h"
#include "storage/attachment_download_task_dao.h"
#include "storage/attachment_upload_task_dao.h"
#include "storage/storage_cache.h"
#include "storage/storage_exception.h"
#include "storage/text_message_dao.h"
#include "storage/user_to_room_relation_dao.h"
#include "test_support/test_registry.h"

#include <QSqlQuery>
#include <QTest>

// QTest::addColumn and QFETCH carry these types in a QVariant, which needs them declared as
// metatypes before their first use in a data function.
Q_DECLARE_METATYPE(Room)
Q_DECLARE_METATYPE(UserToRoomRelationList)

using engine_test::makeTextMessage;
using engine_test::member;

// Covers the regular data: here a reply sits under a top-level message of its own room, which the
// second suite deliberately breaks.
class RoomEngineTest : public engine_test::EngineSuite {
    Q_OBJECT

public:
    explicit RoomEngineTest(engine_test::StorageFactory factory = engine_test::sqliteStorage)
        : EngineSuite(std::move(factory))
    {
    }

private:
    RoomEngine *rooms() { return m_fixture.engine()->roomEngine(); }
    // Short texts let a long cascade be compared as one list. Where the ids carried by an event
    // matter, the tests fetch the event itself by its index.
    QStringList summaries() { return engine_test::eventSummaries(m_fixture.recorder()); }
    // Rows of the table that name the room, seen on the engine's connection.
    qint64 rowsOfRoom(const char *table, qint64 roomId)
    {
        // The table name is pasted into the statement because SQL cannot bind one; pass literals
        // only. A failed query returns -1, which no real count equals, so a misspelt table fails
        // the comparison and does not pass as an empty one.
        QSqlQuery query(m_fixture.connection());
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ROOM_ID = %2").arg(table).arg(roomId))
            || !query.next())
            return -1;
        return query.value(0).toLongLong();
    }
    // Counts a whole table. It serves the task tables, whose entities are built below from an
    // attachment id, a path and a state, without a room.
    qint64 rows(const char *table)
    {
        QSqlQuery query(m_fixture.connection());
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) || !query.next())
            return -1;
        return query.value(0).toLongLong();
    }
    // Asks the storage's DAO, so over the cache this is the cache's answer and not a direct read
    // of the table. The tests expect the ids in ascending order.
    QVector<qint64> messageIdsOfRoom(qint64 roomId)
    {
        return m_fixture.storage()->textMessageDao()->textMessageIdToLastModifiedMap(roomId).entityIds().vector();
    }

private slots:
    // Users 1 to 4, public rooms 1 to 4 and private room 5 of users 1 and 2.
    // Room 1 holds users 1, 2 and 4 (who writes nothing): thread 1 (created
    // at 11) with replies 2 and 7 (created at 17), thread 3 (at 13) with
    // reply 4. Room 2 holds users 1 and 3 and message 6. Attachments 10 of
    // reply 2, 11 of message 1, 12 of message 3, 13 of message 6; upload
    // tasks of 10, 12 and 13, download tasks of 10 and 11. Unannounced.
    void init()
    {
        QVERIFY(m_fixture.open());
        Storage *storage = m_fixture.storage();
        // What is referred to is written first: users and rooms, then relations and messages, then
        // attachments, then their tasks. Keep that order when adding rows.
        storage_test::addUsersAndRooms(storage, 4);
        storage->roomDao()->insertRoom(storage_test::makeRoom(5, QStringLiteral("p"), RoomType::Private));
        for (const UserToRoomRelation &relation :
             {member(1, 1), member(2, 1), member(4, 1), member(1, 2), member(3, 2), member(1, 5), member(2, 5)})
            storage->userToRoomRelationDao()->insertUserToRoomRelation(relation);
        // The arguments are message id, author, room and, for a reply, the parent: (7, 1, 1, 1) is
        // reply 7 by user 1 in room 1 under message 1.
        for (const TextMessage &message :
             {makeTextMessage(1, 1, 1), makeTextMessage(2, 2, 1, 1), makeTextMessage(3, 1, 1),
              makeTextMessage(4, 2, 1, 3), makeTextMessage(6, 3, 2), makeTextMessage(7, 1, 1, 1)})
            storage->textMessageDao()->insertTextMessage(message);
        // The arguments are attachment id, message and room.
        for (const Attachment &attachment :
             {engine_test::makeAttachment(10, 2, 1), engine_test::makeAttachment(11, 1, 1),
              engine_test::makeAttachment(12, 3, 1), engine_test::makeAttachment(13, 6, 2)})
            storage->attachmentDao()->insertAttachment(attachment);
        for (const qint64 id : {10, 12, 13})
            storage->attachmentUploadTaskDao()->insertAttachmentUploadTask(
                AttachmentUploadTask(id, QStringLiteral("/u"), AttachmentUploadTaskState::Paused));
        for (const qint64 id : {10, 11})
            storage->attachmentDownloadTaskDao()->insertAttachmentDownloadTask(
                AttachmentDownloadTask(id, QStringLiteral("/d"), AttachmentDownloadTaskState::Paused));
        // The rooms' ids were set by hand: the counter draws past them.
        while (storage->roomDao()->nextRoomId() < 10) {}
    }
    void cleanup() { m_fixture.close(); }

    void createRoomRefusals_data()
    {
        QTest::addColumn<Room>("room");
        QTest::addColumn<UserToRoomRelationList>("relations");
        QTest::addColumn<QString>("line");
        // Room 9 is not seeded, so a row using it is refused for its relations and not for its id.
        const Room fresh = storage_test::makeRoom(9, QStringLiteral("new"));
        // Both arguments are wrong and the expected line names the room, which pins the room as
        // the first thing looked at.
        QTest::newRow("null room, no relations") << Room() << UserToRoomRelationList() << "Wrong room argument:";
        QTest::newRow("no relations") << fresh << UserToRoomRelationList()
                                      << "Wrong userToRoomRelations argument: is empty";
        QTest::newRow("existing id") << storage_test::makeRoom(1, QStringLiteral("again"))
                                     << UserToRoomRelationList {member(3, 1)} << "Room already exists with roomId= 1";
        // The bad user comes last on purpose. Checking and writing one relation at a time would
        // have stored two rows before noticing user 99.
        QTest::newRow("missing user after valid ones")
            << fresh << UserToRoomRelationList {member(1, 9), member(2, 9), member(99, 9)}
            << "Wrong UserToRoomRelation: user not found by userId: 99";
        QTest::newRow("relation of another room")
            << fresh << UserToRoomRelationList {member(1, 9), member(2, 8)}
            << "Wrong UserToRoomRelation: userToRoomRelation.roomId() != room.roomId()";
    }
    void createRoomRefusals()
    {
        QFETCH(Room, room);
        QFETCH(UserToRoomRelationList, relations);
        QFETCH(QString, line);
        test_support::LogCapture log;
        // Traces the engine's own connection. The list of writes must be entirely empty, without
        // the allowance for BEGIN that createPrivateRoom() makes, so a refusal has to be decided
        // before the first write.
        engine_test::ScopedStatementTrace trace(m_fixture.connection());
        rooms()->createRoom(room, relations);
        QCOMPARE(trace.writes(), QStringList());
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, line), 1);
        // Together with the line above: the refusal is the sole record, with no second message at
        // another level.
        QCOMPARE(log.records().size(), 1);
        QCOMPARE(m_fixture.recorder().count(), 0);
    }

    void createAndUpdateRoom()
    {
        const Room room = storage_test::makeRoom(9, QStringLiteral("new"));
        // Both users and the room have to be valid, or the whole creation is refused as in the
        // rows above.
        rooms()->createRoom(room, {member(3, 9), member(1, 9)});
        // The relations are written unannounced.
        QCOMPARE(m_fixture.recorder().texts(), QStringList {"RoomCreatedEngineEvent[m_roomId=9]"});
        QCOMPARE(rooms()->findRoomByRoomId(9).toString(), room.toString());
        QVERIFY(rooms()->isUserRelatedToRoom(3, 9));
        QVERIFY(rooms()->isUserRelatedToRoom(1, 9));

        // Keeps the creation time and gives 555 as the last value, so the text compared below
        // shows that the update stores the room as handed in.
        const Room renamed(9, RoomType::Public, QStringLiteral("renamed"), RoomProperties(), room.createdUtcMillis(),
                           555);
        rooms()->updateRoom(renamed);
        QCOMPARE(m_fixture.recorder().texts().last(), QStringLiteral("RoomUpdatedEngineEvent[m_roomId=9]"));
        QCOMPARE(rooms()->findRoomByRoomId(9).toString(), renamed.toString());
        // Started here so that it covers just the update of the missing room.
        test_support::LogCapture log;
        rooms()->updateRoom(storage_test::makeRoom(99, QStringLiteral("none")));
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, roomNotFoundText(99)), 1);
        // Room 9 created and renamed; the refused update of room 99 adds no event.
        QCOMPARE(m_fixture.recorder().count(), 2);
    }

    void createPrivateRoom_data()
    {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("second");
        QTest::addColumn<QString>("line");
        // Tells whether the call gets as far as writing the id counter. An id drawn before a
        // refusal is spent.
        QTest::addColumn<bool>("drawsId");
        // The second user is looked up before an id is drawn, so the counter stays untouched.
        QTest::newRow("missing second user") << qint64(1) << qint64(99) << "User not found by user-id=99" << false;
        // A missing first user comes to light only when the relations are checked, with the same
        // text as in createRoomRefusals(). By then the id has been drawn.
        QTest::newRow("missing first user")
            << qint64(99) << qint64(1) << "Wrong UserToRoomRelation: user not found by userId: 99" << true;
        // Room 5 was seeded for users 1 and 2; asking in the reverse order must find it too.
        QTest::newRow("private room exists") << qint64(2) << qint64(1) << "Private room already exists" << false;
        // Users 1 and 3 share room 2, which is public and must not count as their private room.
        // The empty line marks the row that succeeds.
        QTest::newRow("only public rooms shared") << qint64(1) << qint64(3) << "" << true;
    }
    void createPrivateRoom()
    {
        QFETCH(qint64, first);
        QFETCH(qint64, second);
        QFETCH(QString, line);
        QFETCH(bool, drawsId);
        test_support::LogCapture log;
        QStringList writes;
        {
            // The trace ends with this block, so the lookups further down do not mix into the
            // writes. The list is copied out for the same reason.
            engine_test::ScopedStatementTrace trace(m_fixture.connection());
            rooms()->createPrivateRoom(first, second);
            writes = trace.writes();
        }
        const bool counterWritten = !writes.filter(QStringLiteral("ID_COUNTER")).isEmpty();
        QCOMPARE(counterWritten, drawsId);
        if (!line.isEmpty()) {
            QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, line), 1);
            QCOMPARE(log.records().size(), 1);
            QCOMPARE(m_fixture.recorder().count(), 0);
            // Nothing but the id counter.
            for (const QString &write : writes) {
                // An opened transaction changes no row by itself, so BEGIN is let through; any
                // other write has to touch the id counter.
                if (!write.trimmed().startsWith(QLatin1String("BEGIN"), Qt::CaseInsensitive))
                    QVERIFY2(write.contains(QLatin1String("ID_COUNTER")), qPrintable(write));
            }
            return;
        }
        const Room room = rooms()->findPrivateRoomByUserIds(first, second);
        QVERIFY(!room.isNull());
        // init() drew the counter up to at least 10, so a drawn id cannot meet the seeded rooms 1
        // to 5.
        QVERIFY(room.roomId() >= 10);
        // A new private room has an empty name, and its last two values are the same creation
        // time. That time is taken from the room itself, as the test cannot know it beforehand.
        QCOMPARE(room.toString(), Room(room.roomId(), RoomType::Private, QString(), RoomProperties(),
                                       room.createdUtcMillis(), room.createdUtcMillis())
                                      .toString());
        QCOMPARE(m_fixture.recorder().texts(),
                 QStringList {QStringLiteral("RoomCreatedEngineEvent[m_roomId=%1]").arg(room.roomId())});
        // Exactly the two users, with no third relation added.
        QCOMPARE(m_fixture.storage()
                     ->userToRoomRelationDao()
                     ->selectUserToRoomRelationsByRoomId(room.roomId())
                     .userIds()
                     .vector(),
                 (QVector<qint64> {1, 3}));
    }

    void findAndSelect()
    {
        {
            // User 2 is a member of private room 5, so a search by common rooms would find one
            // even for the pair (2, 2). The empty filter shows that the call returns null without
            // querying the relations.
            engine_test::ScopedStatementTrace trace(m_fixture.connection());
            QVERIFY(rooms()->findPrivateRoomByUserIds(2, 2).isNull());
            QCOMPARE(trace.statements().filter(QStringLiteral("USER_TO_ROOM_RELATION")), QStringList());
        }
        QCOMPARE(rooms()->findPrivateRoomByUserIds(1, 2).roomId(), qint64(5));
        QCOMPARE(rooms()->findPrivateRoomByUserIds(2, 1).roomId(), qint64(5));
        // The first pair shares public room 2 alone; users 3 and 4 share no room at all. Both
        // cases give a null room.
        QVERIFY(rooms()->findPrivateRoomByUserIds(1, 3).isNull());
        QVERIFY(rooms()->findPrivateRoomByUserIds(3, 4).isNull());

        // The all-rooms order, not the given one.
        QCOMPARE(rooms()->selectRoomsByRoomIds({5, 1, 99}).roomIds(), (QVector<qint64> {1, 5}));
        // The id 99 in the selection above is passed over without an error. User 1's rooms 1, 2
        // and 5 are then split by type in the next two lines.
        QCOMPARE(rooms()->selectRoomsByUserId(1).roomIds(), (QVector<qint64> {1, 2, 5}));
        QCOMPARE(rooms()->selectRoomsByUserIdAndRoomType(1, RoomType::Private).roomIds(), QVector<qint64> {5});
        QCOMPARE(rooms()->selectRoomIdsByUserIdAndRoomType(1, RoomType::Public), (QVector<qint64> {1, 2}));
        // An unknown user gives an empty list, not a failure.
        QCOMPARE(rooms()->selectRoomsByUserId(99).size(), 0);
        QCOMPARE(rooms()->selectAllRooms().size(), 5);
        QVERIFY(rooms()->havePrivateRoomInCommon(1, 2));
        QVERIFY(!rooms()->havePrivateRoomInCommon(1, 3));
        QVERIFY(rooms()->isUserRelatedToRoom(4, 1));
        QVERIFY(!rooms()->isUserRelatedToRoom(4, 2));
        QCOMPARE(rooms()->findRoomByRoomId(5).toString(),
                 storage_test::makeRoom(5, QStringLiteral("p"), RoomType::Private).toString());
    }

    // Tasks first, then the members in ascending user id, the room's event
    // last; no row of the room is left and no foreign key refused a step.
    void deleteRoom()
    {
        test_support::LogCapture log;
        rooms()->deleteRoom(1);
        // Upload task 13 is absent because its attachment belongs to room 2. Uploads come before
        // downloads, each in ascending attachment id.
        QCOMPARE(
            summaries(),
            (QStringList {
                "AttachmentUploadTaskDeletedEngineEvent 10", "AttachmentUploadTaskDeletedEngineEvent 12",
                "AttachmentDownloadTaskDeletedEngineEvent 10", "AttachmentDownloadTaskDeletedEngineEvent 11",
                "UserToRoomRelationDeletedEngineEvent 1", "UserToRoomRelationDeletedEngineEvent 2",
                "UserToRoomRelationDeletedEngineEvent 4",
                "RoomDeletedEngineEvent[m_roomId=1, m_deletedAttachmentIds.size()=3, m_usersToNotify={1, 2, 4}]"}));
        // Index 7 is the eighth event, after four task events and three relation events. A new
        // event in the cascade moves it.
        const auto *deleted = m_fixture.recorder().as<RoomDeletedEngineEvent>(7);
        // Attachment 11 has no upload task and 12 no download task, yet both are listed: the ids
        // are those of the room's attachments, not of one kind of task.
        QCOMPARE(deleted->deletedAttachmentIds().vector(), (QVector<qint64> {10, 11, 12}));
        QCOMPARE(deleted->usersToNotify().vector(), (QVector<qint64> {1, 2, 4}));
        // Counted before room 5 is deleted, because the capture goes on and a second deletion
        // could add its own lines.
        QCOMPARE(engine_test::linesAt(log, QtDebugMsg, QStringLiteral("Start deleting the room:")), 1);
        QCOMPARE(engine_test::linesAt(log, QtDebugMsg, QStringLiteral("Room deleted successfully:")), 1);
        for (const char *table : {"ROOM", "USER_TO_ROOM_RELATION", "TEXT_MESSAGE", "ATTACHMENT"})
            QCOMPARE(rowsOfRoom(table, 1), qint64(0));
        // What is left is upload task 13 of room 2; both download tasks belonged to room 1.
        QCOMPARE(rows("ATTACHMENT_UPLOAD_TASK"), qint64(1));
        QCOMPARE(rows("ATTACHMENT_DOWNLOAD_TASK"), qint64(0));
        QCOMPARE(messageIdsOfRoom(2), QVector<qint64> {6});

        // A room without messages still names its members.
        m_fixture.recorder().clear();
        rooms()->deleteRoom(5);
        QCOMPARE(summaries(),
                 (QStringList {
                     "UserToRoomRelationDeletedEngineEvent 1", "UserToRoomRelationDeletedEngineEvent 2",
                     "RoomDeletedEngineEvent[m_roomId=5, m_deletedAttachmentIds.size()=0, m_usersToNotify={1, 2}]"}));
        rooms()->deleteRoom(99);
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, roomNotFoundText(99)), 1);
        // The three events of room 5 since the recorder was cleared; the refused deletion of room
        // 99 adds none.
        QCOMPARE(m_fixture.recorder().count(), 3);
    }

    // The storage refuses the room's own deletion, in the dispatch that
    // catches it as the application does: the steps before it announced.
    void deleteRoomRefusedByTheStorage()
    {
        // The room's row is deleted after its tasks and relations, so a trigger on this table lets
        // the whole cascade run up to its last step.
        QVERIFY(m_fixture.rawSql(QStringLiteral("CREATE TEMP TRIGGER REFUSE_ROOM BEFORE DELETE ON ROOM "
                                                "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")));
        storage_test::EventDispatch dispatch;
        test_support::LogCapture log;
        dispatch.post([this]() { rooms()->deleteRoom(1); });
        // The deletion runs inside a posted call, so the event loop has to turn before its outcome
        // can be checked.
        QTRY_COMPARE(dispatch.caught().size(), 1);
        QCOMPARE(dispatch.handled(), 0);
        // The eight events of deleteRoom() less the room's own: four for tasks and three for
        // relations.
        QCOMPARE(summaries().size(), 7);
        QVERIFY(summaries().last().startsWith(QLatin1String("UserToRoomRelationDeletedEngineEvent")));
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, dispatch.caught().first()), 1);
        QVERIFY(dispatch.caught().first().contains(QStringLiteral("refused by the test")));
        QCOMPARE(engine_test::linesAt(log, QtDebugMsg, QStringLiteral("Room deleted successfully:")), 0);
    }

    void clearChatHistory_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        // The cleared event joins its users with bare commas, {1,2,4}, while the deleted room's
        // event puts blanks after them. The comparison is exact, so keep the two forms apart.
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QVector<qint64>>("remaining");
        QTest::addColumn<qint64>("attachmentsLeft");
        // Replies 4 (created at 14) and 7 (at 17) lie in this range, but their threads began at 13
        // and 11. A reply is not cleared on its own while its parent stands, and with nothing
        // cleared no event comes.
        QTest::newRow("no top-level message in the range")
            << qint64(14) << qint64(100) << QStringList() << QVector<qint64> {1, 2, 3, 4, 7} << qint64(3);
        // Reply 7 was created after the range ends and goes with its thread.
        QTest::newRow("thread 1")
            << qint64(11) << qint64(12)
            << QStringList {"AttachmentUploadTaskDeletedEngineEvent 10", "AttachmentDownloadTaskDeletedEngineEvent 10",
                            "AttachmentDownloadTaskDeletedEngineEvent 11",
                            "ChatHistoryClearedEngineEvent[m_roomId=1, m_deletedAttachmentIds.size()=2, "
                            "m_usersToNotify={1,2,4}]"}
            << QVector<qint64> {3, 4} << qint64(1);
        // Thread 3 joins in, bringing attachment 12 and its upload task. Attachment 13 of room 2
        // stays out of the count.
        QTest::newRow("both threads")
            << qint64(0) << qint64(100)
            << QStringList {"AttachmentUploadTaskDeletedEngineEvent 10", "AttachmentUploadTaskDeletedEngineEvent 12",
                            "AttachmentDownloadTaskDeletedEngineEvent 10",
                            "AttachmentDownloadTaskDeletedEngineEvent 11",
                            "ChatHistoryClearedEngineEvent[m_roomId=1, m_deletedAttachmentIds.size()=3, "
                            "m_usersToNotify={1,2,4}]"}
            << QVector<qint64>() << qint64(0);
    }
    void clearChatHistory()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(QStringList, events);
        QFETCH(QVector<qint64>, remaining);
        QFETCH(qint64, attachmentsLeft);
        // The lower bound belongs to the range: message 1 was created at 11, and the range from 11
        // to 12 takes it.
        rooms()->clearChatHistory(1, TimeRange(from, to));
        QCOMPARE(summaries(), events);
        QCOMPARE(messageIdsOfRoom(1), remaining);
        QCOMPARE(rowsOfRoom("ATTACHMENT", 1), attachmentsLeft);
        // Clearing removes messages and their attachments; the three memberships and the room
        // itself stay.
        QCOMPARE(rowsOfRoom("USER_TO_ROOM_RELATION", 1), qint64(3));
        QVERIFY(!rooms()->findRoomByRoomId(1).isNull());
        // The row without events has no cleared event to fetch, and an index of -1 would be out of
        // range.
        if (!events.isEmpty()) {
            // User 4 wrote nothing and is told all the same.
            const auto *cleared = m_fixture.recorder().as<ChatHistoryClearedEngineEvent>(events.size() - 1);
            QCOMPARE(cleared->usersToNotify().vector(), (QVector<qint64> {1, 2, 4}));
        }
    }
};

// Replies whose parent is not a top-level message of their room: the chart
// the engine reads (kept in place by the cache) stays the one the file
// gives, and clearing the room also takes the replies whose parent is gone.
class OrphanReplyClearTest : public engine_test::EngineSuite {
    Q_OBJECT

public:
    explicit OrphanReplyClearTest(engine_test::StorageFactory factory = engine_test::sqliteStorage)
        : EngineSuite(std::move(factory))
    {
    }

private:
    // Gives "1,4" for {1, 4} and an empty text for no ids, which is how the data rows write an
    // emptied room.
    static QString idsText(const QVector<qint64> &ids)
    {
        QStringList texts;
        for (const qint64 id : ids)
            texts << QString::number(id);
        return texts.join(QLatin1Char(','));
    }
    TextMessageEngine *textMessages() { return m_fixture.engine()->textMessageEngine(); }
    // Reads by the file's path and not through the engine's connection or the cache, so rows show
    // up as committed. Callers therefore wait for the open transaction to end first.
    QVector<qint64> storedIdsOfRoom(qint64 roomId)
    {
        QVector<qint64> ids;
        for (const QVariant &value : storage_test::readColumn(
                 m_fixture.path(), QStringLiteral("SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE WHERE ROOM_ID = %1 "
                                                  "ORDER BY TEXT_MESSAGE_ID")
                                       .arg(roomId)))
            ids << value.toLongLong();
        return ids;
    }
    // What a client asking for the room's latest messages gets.
    QVector<qint64> latestIdsOfRoom(qint64 roomId)
    {
        QVector<qint64> ids;
        for (const TextMessage &message :
             m_fixture.storage()->textMessageDao()->selectLatestTextMessagesInRoom(roomId, 0, 100))
            ids << message.textMessageId();
        return ids;
    }

private slots:
    // Users 1 to 3 in public room 1, user 2 in public room 2. Room 1:
    // top-level 1 (user 2) and 2 (user 1), reply 3 (user 2) under 2,
    // top-level 4 (user 2) and 5 (user 3). Room 2: top-level 6 (user 2).
    // Message n is created at 10 + n.
    void init()
    {
        QVERIFY(m_fixture.open());
        Storage *storage = m_fixture.storage();
        storage_test::addUsersAndRooms(storage, 3);
        for (const UserToRoomRelation &relation : {member(1, 1), member(2, 1), member(3, 1), member(2, 2)})
            storage->userToRoomRelationDao()->insertUserToRoomRelation(relation);
        // Reply 3 is by user 2 under a message of user 1, so deleting user 1 removes the parent
        // and leaves the reply. Message 5 is there to be deleted by the test.
        for (const TextMessage &message :
             {makeTextMessage(1, 2, 1), makeTextMessage(2, 1, 1), makeTextMessage(3, 2, 1, 2), makeTextMessage(4, 2, 1),
              makeTextMessage(5, 3, 1), makeTextMessage(6, 2, 2)})
            storage->textMessageDao()->insertTextMessage(message);
    }
    void cleanup() { m_fixture.close(); }

    void clearAfterAnOrphanIsUpdated_data()
    {
        QTest::addColumn<bool>("parentInAnotherRoom");
        // The chart's top-level ids just before clearing. Message 5 is missing from them because
        // the test deletes it, and 2 because its author is gone, except in the last row.
        QTest::addColumn<QVector<qint64>>("topLevel");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<QString>("remaining");
        // Deleting user 1 takes message 2 and leaves reply 3 under it.
        QTest::newRow("parent gone with its author") << false << QVector<qint64> {1, 4} << qint64(1000000) << "";
        // The upper bound is outside the range: up to 13 takes message 1 (created at 11) and
        // leaves reply 3 (created at 13) and message 4 (at 14).
        QTest::newRow("parent gone, reply created after the range")
            << false << QVector<qint64> {1, 4} << qint64(13) << "3,4";
        // One step further and reply 3 goes too. With its parent gone it is judged by its own
        // creation time, unlike reply 7 of the first suite, which follows its thread.
        QTest::newRow("parent gone, reply created last in the range")
            << false << QVector<qint64> {1, 4} << qint64(14) << "4";
        // Reply 3 moved under room 2's message 6: its thread remains.
        QTest::newRow("parent in another room") << true << QVector<qint64> {1, 2, 4} << qint64(1000000) << "3";
    }
    void clearAfterAnOrphanIsUpdated()
    {
        QFETCH(bool, parentInAnotherRoom);
        QFETCH(QVector<qint64>, topLevel);
        QFETCH(qint64, to);
        QFETCH(QString, remaining);
        // An exception leaving a test function would end the whole run; caught here, it fails this
        // row and prints the storage's text.
        try {
            if (parentInAnotherRoom) {
                // Lets the cache load the chart while reply 3 is still under message 2, so that
                // the move below has to correct a chart already held.
                textMessages()->discussionChartByRoomId(1);
                // The reply stays in room 1; only its parent changes, to a message of room 2.
                m_fixture.storage()->textMessageDao()->updateTextMessage(makeTextMessage(3, 2, 1, 6));
            } else {
                m_fixture.engine()->userEngine()->deleteUser(1);
            }
            // Loads the room's chart; the read mark updates reply 3 in place.
            textMessages()->deleteTextMessageByTextMessageId(5);
            textMessages()->setTextMessagesReadTimestamps(3, {{3, 1000}});
            // Reply 3 has no top-level parent in this room now, and updating it must not turn it
            // into a top-level entry of the chart.
            QCOMPARE(idsText(textMessages()->discussionChartByRoomId(1).topLevelTextMessageIds().vector()),
                     idsText(topLevel));
            // Drops the events of the preparation, so that the count at the end belongs to the
            // clearing.
            m_fixture.recorder().clear();
            rooms()->clearChatHistory(1, TimeRange(0, to));
        } catch (const StorageException &error) {
            QFAIL(qPrintable(error.toString()));
        }
        // sqlite3_get_autocommit() gives 0 while a transaction is open. Waiting for another value
        // lets the commit happen in the event loop; without it the read by path below could still
        // see the old rows.
        QTRY_VERIFY(sqlite3_get_autocommit(storage_test::sqliteHandle(m_fixture.connection())) != 0);
        QCOMPARE(idsText(storedIdsOfRoom(1)), remaining);
        // The same expectation asked through the storage: cache and file must agree on what is
        // left.
        QCOMPARE(idsText(latestIdsOfRoom(1)), remaining);
        // Message 6 stays in each row, also in the one where reply 3 of room 1 hangs under it.
        QCOMPARE(idsText(storedIdsOfRoom(2)), QStringLiteral("6"));
        QCOMPARE(m_fixture.recorder().texts().filter(QStringLiteral("ChatHistoryClearedEngineEvent")).size(), 1);
    }

    // A chart that still names a gone message (as one restored from an older
    // snapshot may) clears the rest of the room and says what it passed over.
    void clearSkipsAGoneChartEntry()
    {
        if (dynamic_cast<StorageCache *>(m_fixture.storage()) == nullptr)
            QSKIP("only the cache keeps a chart across writes");
        // Fills the cache before the row disappears. The raw SQL below goes past the cache, so the
        // chart keeps naming message 4.
        textMessages()->discussionChartByRoomId(1);
        QVERIFY(m_fixture.rawSql(QStringLiteral("DELETE FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_ID = 4")));
        test_support::LogCapture log;
        try {
            rooms()->clearChatHistory(1, TimeRange(0, 1000000));
        } catch (const StorageException &error) {
            QFAIL(qPrintable(error.toString()));
        }
        // The blank before the semicolon is part of the logged line. Message 4 is the sole entry
        // without a row, hence one warning.
        QCOMPARE(engine_test::linesAt(log, QtWarningMsg,
                                      QStringLiteral("Clear chat history: text message 4 is not in room 1 ; skipped")),
                 1);
        QTRY_VERIFY(sqlite3_get_autocommit(storage_test::sqliteHandle(m_fixture.connection())) != 0);
        // The gone entry did not stop the clearing: messages 1, 2 and 5 went, and so did reply 3
        // along with its thread.
        QCOMPARE(idsText(storedIdsOfRoom(1)), QString());
        QCOMPARE(m_fixture.recorder().texts().filter(QStringLiteral("ChatHistoryClearedEngineEvent")).size(), 1);
    }

private:
    RoomEngine *rooms() { return m_fixture.engine()->roomEngine(); }
};

TOLVAR_TEST_CLASS(RoomEngineTest)
using RoomEngineOverCacheTest = engine_test::OverStorageCache<RoomEngineTest>;
TOLVAR_TEST_CLASS(RoomEngineOverCacheTest)
TOLVAR_TEST_CLASS(OrphanReplyClearTest)
using OrphanReplyClearOverCacheTest = engine_test::OverStorageCache<OrphanReplyClearTest>;
// In this registration clearSkipsAGoneChartEntry() does its work; over the plain SQLite storage it
// skips itself.
TOLVAR_TEST_CLASS(OrphanReplyClearOverCacheTest)
#include "tst_room_engine.moc"
