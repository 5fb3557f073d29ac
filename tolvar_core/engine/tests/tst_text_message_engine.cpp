/*
 * Drives the text message engine over a small fixed set of users, rooms, messages and attachments,
 * and checks what each call leaves in storage, which events it sends and in what order, and what
 * it logs. The fixture rows go in through the DAOs, so the recorder holds the events of the engine
 * calls alone. Messages are compared by their toString text, mostly against copies taken before
 * the call or rebuilt with the same helper. The suite is registered twice, over SQLite and over
 * the storage cache, so its expectations must hold for both.
 */
#include "engine/engine_util.h"
#include "engine/text_message_engine.h"
#include "engine/user_to_room_relation_engine.h"
#include "engine_testing/engine_test_util.h"
#include "persistent_data_entities/local_data_item_data_type.h"
#include "storage/attachment_dao.h"
#include "storage/local_data_item_dao.h"
#include "storage/text_message_dao.h"
#include "storage/user_to_room_relation_dao.h"
#include "test_support/test_registry.h"

#include <QDateTime>
#include <QTest>

// QTest data columns and QFETCH pass values through Qt's metatype system, which must know
// TextMessage before it can be a column type.
Q_DECLARE_METATYPE(TextMessage)

using engine_test::makeTextMessage;

namespace {

// The author is user 1 for each message made here. The type is a parameter so that a dated issue
// can be made as well, to show that a date alone does not make a meeting.
TextMessage meeting(qint64 id, qint64 roomId, TextMessageType type, qint64 startUtcMillis)
{
    TextMessage message = makeTextMessage(id, 1, roomId);
    message.setTextMessageType(type);
    message.properties().setDateTimeDuration(DateTimeDuration(startUtcMillis, 60000));
    return message;
}

// Works on a copy, so a message passed in can still serve as the old state to compare with.
TextMessage withText(TextMessage message, const QString &text)
{
    message.setText(text);
    return message;
}

} // namespace

class TextMessageEngineTest : public engine_test::EngineSuite {
    Q_OBJECT

public:
    // The storage is a parameter so that the same slots can run over another one; without an
    // argument it is SQLite.
    explicit TextMessageEngineTest(engine_test::StorageFactory factory = engine_test::sqliteStorage)
        : EngineSuite(std::move(factory))
    {
    }

private:
    TextMessageEngine *textMessages() { return m_fixture.engine()->textMessageEngine(); }
    // Reads through the DAO and not through the engine, so a check does not lean on the engine it
    // tests. A deleted or unknown id gives a null message.
    TextMessage stored(qint64 id) { return m_fixture.storage()->textMessageDao()->findTextMessageByTextMessageId(id); }
    // One text per event in the order received. In "TextMessagesUpdatedEngineEvent 4 was 4" the
    // first id is of the new message and the second of the old one.
    QStringList summaries() { return engine_test::eventSummaries(m_fixture.recorder()); }
    // Marking messages as read leaves items of this type, while setting explicit read times leaves
    // none; the tests tell the two paths apart by the count.
    LocalDataItemList readItems()
    {
        return m_fixture.storage()->localDataItemDao()->selectLocalDataItemsByDataType(
            LocalDataItemDataType::TextMessagesReadTimestamps, -1);
    }
    int readItemCount() { return readItems().size(); }

private slots:
    // Users 1 to 3 in room 1, user 1 also in room 2, room 3 empty. Room 1:
    // thread 1 (user 1) with replies 2 (user 2), 3 (user 3) and 5 (user 2),
    // top-level 4 (user 2) without replies. Room 2: 6 (user 1). Attachments
    // 10 of reply 2, 11 and 12 of message 1, 13 of message 6. Unannounced.
    void init()
    {
        QVERIFY(m_fixture.open());
        Storage *storage = m_fixture.storage();
        // Parents go in before children: users and rooms, then relations, messages and
        // attachments, with message 1 ahead of its replies. With foreign keys on, another order
        // could be refused.
        storage_test::addUsersAndRooms(storage, 3);
        for (const auto &member :
             {std::make_pair(1, 1), std::make_pair(2, 1), std::make_pair(3, 1), std::make_pair(1, 2)})
            storage->userToRoomRelationDao()->insertUserToRoomRelation(
                UserToRoomRelation(member.first, member.second, UserToRoomRelationProperties()));
        for (const TextMessage &message :
             {makeTextMessage(1, 1, 1), makeTextMessage(2, 2, 1, 1), makeTextMessage(3, 3, 1, 1),
              makeTextMessage(4, 2, 1), makeTextMessage(5, 2, 1, 1), makeTextMessage(6, 1, 2)})
            storage->textMessageDao()->insertTextMessage(message);
        for (const Attachment &attachment :
             {engine_test::makeAttachment(10, 2, 1), engine_test::makeAttachment(11, 1, 1),
              engine_test::makeAttachment(12, 1, 1), engine_test::makeAttachment(13, 6, 2)})
            storage->attachmentDao()->insertAttachment(attachment);
    }
    void cleanup() { m_fixture.close(); }

    // Each row gives the name of an operation, the complete list of events in order, and the ids
    // for which a not-found line is expected.
    void eventOrder_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QVector<qint64>>("notFound");
        // Replies go in id order, each after its own attachments, and the top-level message goes
        // last. Attachment 10 therefore precedes reply 2, and 11 and 12 come just before message
        // 1. Several rows reuse this list.
        const QStringList threadOne {"AttachmentDeletedEngineEvent 10", "TextMessageDeletedEngineEvent 2",
                                     "TextMessageDeletedEngineEvent 3", "TextMessageDeletedEngineEvent 5",
                                     "AttachmentDeletedEngineEvent 11", "AttachmentDeletedEngineEvent 12",
                                     "TextMessageDeletedEngineEvent 1"};
        QTest::newRow("thread deletion") << "delete 1" << threadOne << QVector<qint64>();
        QTest::newRow("reply deletion") << "delete 2"
                                        << QStringList {"AttachmentDeletedEngineEvent 10",
                                                        "TextMessageDeletedEngineEvent 2"}
                                        << QVector<qint64>();
        // The thread's replies are gone when their own turn comes.
        QTest::newRow("room's messages one by one")
            << "delete room 1" << threadOne + QStringList {"TextMessageDeletedEngineEvent 4"}
            << QVector<qint64> {2, 3, 5};
        // Both ends of the range count: 3..4 removes 3 and 4. Message 3 is a reply, and taking it
        // leaves the rest of its thread alone.
        QTest::newRow("range of a room") << "delete range 3..4"
                                         << QStringList {"TextMessageDeletedEngineEvent 3",
                                                         "TextMessageDeletedEngineEvent 4"}
                                         << QVector<qint64>();
        // Whole threads he started, replies of others included.
        QTest::newRow("a user's messages")
            << "delete user 1"
            << threadOne + QStringList {"AttachmentDeletedEngineEvent 13", "TextMessageDeletedEngineEvent 6"}
            << QVector<qint64>();
        // Message 6 changes its author, so the old one is deleted with attachment 13 before the
        // new one is inserted; its id must be free first. It then shares one created event with
        // message 7. Message 4 keeps its keys and is updated in place. The call gets 7, 6, 4, yet
        // the created event lists 6,7.
        QTest::newRow("insert or update: new, changed, re-keyed")
            << "insert or update"
            << QStringList {"AttachmentDeletedEngineEvent 13", "TextMessageDeletedEngineEvent 6",
                            "TextMessagesCreatedEngineEvent 6,7 imported", "TextMessagesUpdatedEngineEvent 4 was 4"}
            << QVector<qint64>();
        QTest::newRow("insert or update: empty list")
            << "insert or update nothing" << QStringList() << QVector<qint64>();
    }
    void eventOrder()
    {
        // The operation is just a name that the chain below turns into an engine call. A name it
        // does not know ends in the last branch, the call with an empty list, so a new row needs a
        // branch of its own.
        QFETCH(QString, operation);
        QFETCH(QStringList, events);
        QFETCH(QVector<qint64>, notFound);
        QMap<qint64, QString> before;
        // Taken before the call, because a deleted message can no longer be read from storage
        // afterwards.
        for (const qint64 id : {1, 2, 3, 4, 5, 6})
            before[id] = stored(id).toString();
        test_support::LogCapture log;
        if (operation == QLatin1String("delete 1"))
            textMessages()->deleteTextMessageByTextMessageId(1);
        else if (operation == QLatin1String("delete 2"))
            textMessages()->deleteTextMessageByTextMessageId(2);
        else if (operation == QLatin1String("delete room 1"))
            textMessages()->deleteTextMessagesByRoomId(1);
        else if (operation == QLatin1String("delete range 3..4"))
            textMessages()->deleteTextMessagesByRoomIdAndTextMessageIdRange(1, EntityIdRange(3, 4));
        else if (operation == QLatin1String("delete user 1"))
            textMessages()->deleteTextMessagesByUserId(1);
        else if (operation == QLatin1String("insert or update"))
            // Message 6 re-keyed to another author, 4 given a new text, 7 new.
            textMessages()->insertOrUpdateTextMessages(
                TextMessageList({makeTextMessage(7, 1, 1), makeTextMessage(6, 2, 2),
                                 withText(makeTextMessage(4, 2, 1), QStringLiteral("changed"))}));
        else
            textMessages()->insertOrUpdateTextMessages(TextMessageList());
        // The whole list is compared, so an extra, missing or reordered event fails the row.
        QCOMPARE(summaries(), events);
        for (const qint64 id : notFound)
            QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, textMessageNotFoundText(id)), 1);
        // The total of critical lines must equal the expected not-found lines, which rules out any
        // other error.
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, QString()), notFound.size());
        // Each deleted event carries the message as it was stored.
        for (int i = 0; i < m_fixture.recorder().count(); ++i) {
            // For an event of another type the cast gives null, so attachment, created and updated
            // events are passed over.
            if (const auto *deleted = m_fixture.recorder().as<TextMessageDeletedEngineEvent>(i)) {
                const qint64 id = deleted->textMessage().textMessageId();
                QCOMPARE(deleted->textMessage().toString(), before.value(id));
                // Insert or update stores the deleted message 6 again under its new author, so the
                // check that the id is gone does not apply there.
                if (!operation.startsWith(QLatin1String("insert")))
                    QVERIFY(stored(id).isNull());
            }
        }
        if (operation == QLatin1String("insert or update")) {
            QCOMPARE(stored(6).toString(), makeTextMessage(6, 2, 2).toString());
            QCOMPARE(stored(7).toString(), makeTextMessage(7, 1, 1).toString());
            QCOMPARE(stored(4).text(), QStringLiteral("changed"));
            // Index 3 is the updated event: it follows attachment 13, deleted message 6 and the
            // created event.
            QCOMPARE(m_fixture.recorder().as<TextMessagesUpdatedEngineEvent>(3)->oldTextMessages().first().toString(),
                     makeTextMessage(4, 2, 1).toString());
        }
    }

    // With the storage's foreign keys on, a deletion that left a child
    // behind would have thrown; nothing of room 1 is left.
    void deletionLeavesNoRowOfTheRoom()
    {
        textMessages()->deleteTextMessagesByRoomId(1);
        QCOMPARE(textMessages()->textMessageIdToLastModifiedMap(1).size(), 0);
        QCOMPARE(m_fixture.storage()->attachmentDao()->attachmentIdToLastModifiedMap(1).size(), 0);
        QCOMPARE(textMessages()->discussionChartByRoomId(1).topLevelTextMessageIds().size(), 0);
        // Five of the six fixture messages lie in room 1, so message 6 of room 2 is the one left.
        QCOMPARE(textMessages()->textMessageCount(), qint64(1));
    }

    void createRefusals_data()
    {
        QTest::addColumn<TextMessage>("message");
        QTest::addColumn<QString>("line");
        QTest::newRow("existing id") << makeTextMessage(1, 2, 1) << textMessageAlreadyExistsText(1);
        QTest::newRow("missing author") << makeTextMessage(7, 99, 1) << userNotFoundText(99);
        // Fixes the order of the checks: message 1 exists and user 99 does not, and the line about
        // the id is the one reported.
        QTest::newRow("existing id and missing author") << makeTextMessage(1, 99, 1) << textMessageAlreadyExistsText(1);
        QTest::newRow("missing room") << makeTextMessage(7, 1, 99) << roomNotFoundText(99);
    }
    void createRefusals()
    {
        QFETCH(TextMessage, message);
        QFETCH(QString, line);
        // An empty expected text would fail here, before it could match whatever was logged.
        QCOMPARE(line.right(1), QStringLiteral("."));
        // For an unknown id this is the text of a null message, so the later comparison covers
        // both cases: an existing row is unchanged, a new one is still absent.
        const QString before = stored(message.textMessageId()).toString();
        test_support::LogCapture log;
        textMessages()->createTextMessage(message);
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, line), 1);
        // One record at any level means that the first failed check ends the call.
        QCOMPARE(log.records().size(), 1);
        QCOMPARE(stored(message.textMessageId()).toString(), before);
        QCOMPARE(m_fixture.recorder().count(), 0);
    }

    void createAsGivenAndFromParts()
    {
        // The parent is not looked at: a reply to nothing is stored as it is.
        const TextMessage orphan = makeTextMessage(7, 1, 1, 99);
        test_support::LogCapture log;
        textMessages()->createTextMessage(orphan);
        QCOMPARE(log.records().size(), 0);
        QCOMPARE(stored(7).toString(), orphan.toString());
        QCOMPARE(summaries(), QStringList {"TextMessagesCreatedEngineEvent 7 new"});

        // The fixture's ids were set by hand: draw past them.
        while (textMessages()->nextTextMessageId() < 10) {}
        TextMessageProperties given;
        given.setRepliedToTextMessageId(4);
        // These read times of users 2 and 3 must be dropped on creation, while the replied-to id 4
        // set above must survive.
        given.setTextMessageReadTimestamps(TextMessageReadTimestamps {{2, 5}, {3, 6}});
        // The engine stamps the message with its own clock, so the test can only bracket the time
        // between two readings.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const qint64 id = textMessages()->createTextMessage(3, 1, 1, TextMessageType::Issue,
                                                            TextMarkupType::TextMarkdown, QStringLiteral("hi"), given);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        // The loop above ended on a drawn id of at least 10, so this one lies clear of the ids 1
        // to 7 that were set by hand.
        QVERIFY(id >= 10);
        const TextMessage created = stored(id);
        const qint64 now = created.createdUtcMillis();
        QVERIFY(now >= before && now <= after);
        // Read by the author alone, at creation; every other property kept.
        TextMessageProperties expected = given;
        expected.setTextMessageReadTimestamps(TextMessageReadTimestamps {{3, now}});
        // One clock reading serves as creation time, last-modified time and the author's read
        // time; separate readings in the engine could differ and fail this comparison.
        QCOMPARE(created.toString(), TextMessage(id, 3, 1, 1, TextMessageType::Issue, TextMarkupType::TextMarkdown,
                                                 QStringLiteral("hi"), expected, now, now)
                                         .toString());
        QCOMPARE(created.properties().textMessageReadTimestamps().toString(),
                 TextMessageReadTimestamps({{3, now}}).toString());
        QCOMPARE(created.properties().repliedToTextMessageId(), qint64(4));
        // Index 1, since event 0 belongs to the orphan reply created first.
        QCOMPARE(m_fixture.recorder().as<TextMessagesCreatedEngineEvent>(1)->textMessages().first().toString(),
                 created.toString());

        // A refused insert still gives the drawn id, and nothing is stored.
        const qint64 refused = textMessages()->createTextMessage(99, 1, 0, TextMessageType::Regular,
                                                                 TextMarkupType::TextPlain, QString(), given);
        // The id is used up although nothing was stored, so a caller cannot tell from the returned
        // id whether the creation succeeded.
        QVERIFY(refused > id);
        QVERIFY(stored(refused).isNull());
        // The two events are those of the orphan and of the message built from parts; the refused
        // one sends none.
        QCOMPARE(m_fixture.recorder().count(), 2);
    }

    void updateInPlace()
    {
        const TextMessage before = stored(4);
        // Id, author, room and parent stay as stored, which is what keeps this an update in place
        // and not a move with its deletions.
        TextMessage changed = withText(before, QStringLiteral("edited"));
        changed.properties().setIssueAssignees({3});
        test_support::LogCapture log;
        textMessages()->updateTextMessage(changed);
        // No record at all, so the warning that goes with changed keys is not raised either.
        QCOMPARE(log.records().size(), 0);
        QCOMPARE(summaries(), QStringList {"TextMessagesUpdatedEngineEvent 4 was 4"});
        const auto *updated = m_fixture.recorder().as<TextMessagesUpdatedEngineEvent>(0);
        QCOMPARE(updated->textMessages().first().toString(), changed.toString());
        QCOMPARE(updated->oldTextMessages().first().toString(), before.toString());
        QCOMPARE(stored(4).toString(), changed.toString());

        // Updating an unknown id logs an error and does not fall back to an insert; the event
        // count stays at 1.
        textMessages()->updateTextMessage(makeTextMessage(99, 1, 1));
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, textMessageNotFoundText(99)), 1);
        QCOMPARE(m_fixture.recorder().count(), 1);
    }

    // Moved to room 2: the old thread goes with its events, the message is
    // inserted again unannounced, and one updated event tells of the move.
    void moveToAnotherRoom()
    {
        const TextMessage before = stored(1);
        const TextMessage moved = makeTextMessage(1, 1, 2);
        test_support::LogCapture log;
        textMessages()->updateTextMessage(moved);
        // Changed keys are accepted but logged as a warning, not as an error.
        QCOMPARE(engine_test::linesAt(log, QtWarningMsg, QStringLiteral("TextMessage database keys or parent changed")),
                 1);
        QCOMPARE(summaries(),
                 (QStringList {"AttachmentDeletedEngineEvent 10", "TextMessageDeletedEngineEvent 2",
                               "TextMessageDeletedEngineEvent 3", "TextMessageDeletedEngineEvent 5",
                               "AttachmentDeletedEngineEvent 11", "AttachmentDeletedEngineEvent 12",
                               "TextMessageDeletedEngineEvent 1", "TextMessagesUpdatedEngineEvent 1 was 1"}));
        // Index 7 is the updated event, after the seven deletions of thread 1. It still carries
        // the old message, though its row had been deleted by then.
        QCOMPARE(m_fixture.recorder().as<TextMessagesUpdatedEngineEvent>(7)->oldTextMessages().first().toString(),
                 before.toString());
        QCOMPARE(stored(1).toString(), moved.toString());
        // Replies do not follow the message to the new room: moving a top-level message loses its
        // thread.
        QVERIFY(stored(2).isNull());
    }

    // A move to a missing room or author is refused before anything goes.
    void refusedMoveKeepsTheMessage_data()
    {
        // The two entry points reach a move by different calls, so the rows run both with the same
        // bad keys.
        QTest::addColumn<bool>("throughInsertOrUpdate");
        QTest::addColumn<TextMessage>("message");
        QTest::addColumn<QString>("line");
        // Id 1 exists in each row, so the call is a move and not a creation, and the new room or
        // author 99 is what does not exist.
        QTest::newRow("update, missing room") << false << makeTextMessage(1, 1, 99) << roomNotFoundText(99);
        QTest::newRow("update, missing author") << false << makeTextMessage(1, 99, 1) << userNotFoundText(99);
        QTest::newRow("insert or update, missing room") << true << makeTextMessage(1, 1, 99) << roomNotFoundText(99);
        QTest::newRow("insert or update, missing author") << true << makeTextMessage(1, 99, 1) << userNotFoundText(99);
    }
    void refusedMoveKeepsTheMessage()
    {
        QFETCH(bool, throughInsertOrUpdate);
        QFETCH(TextMessage, message);
        QFETCH(QString, line);
        const QString before = stored(message.textMessageId()).toString();
        test_support::LogCapture log;
        if (throughInsertOrUpdate)
            textMessages()->insertOrUpdateTextMessages(TextMessageList(message));
        else
            textMessages()->updateTextMessage(message);
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, line), 1);
        // A single record means that the warning about changed keys is not logged: the refusal
        // comes before the move begins.
        QCOMPARE(log.records().size(), 1);
        QCOMPARE(m_fixture.recorder().count(), 0);
        QCOMPARE(stored(message.textMessageId()).toString(), before);
        // Reply 2 would be gone if the thread had been deleted before the check, even if message 1
        // had then been put back.
        QCOMPARE(stored(2).isNull(), false);
    }

    void precedingAndLast_data()
    {
        QTest::addColumn<qint64>("id");
        // A 0 stands for no message, which the test turns into the text of a null one.
        QTest::addColumn<qint64>("preceding");
        QTest::newRow("first of the room") << qint64(1) << qint64(0);
        QTest::newRow("second of the room") << qint64(2) << qint64(1);
        // Replies count as preceding messages: before top-level 4 comes reply 3, not the top-level
        // message 1.
        QTest::newRow("after a reply") << qint64(4) << qint64(3);
        // The search stays in the room. Message 5 has a lower id than 6 but lies in room 1, so the
        // answer is a null message.
        QTest::newRow("only one of its room") << qint64(6) << qint64(0);
        QTest::newRow("missing id") << qint64(99) << qint64(0);
    }
    void precedingAndLast()
    {
        QFETCH(qint64, id);
        QFETCH(qint64, preceding);
        const TextMessage found = textMessages()->findPrecedingTextMessageByTextMessageId(id);
        QCOMPARE(found.toString(), preceding == 0 ? TextMessage().toString() : stored(preceding).toString());
        // The checks from here on do not depend on the row and are repeated for each one.
        QVERIFY(textMessages()->lastTextMessageInRoom(3).isNull());
        QCOMPARE(textMessages()->lastTextMessageInRoom(1).toString(), stored(5).toString());
        // User 2 wrote 2, 4 and 5 in room 1. The newest is 5, but it is a reply like 2, so 4 is
        // the answer.
        QCOMPARE(textMessages()->lastTopLevelTextMessageByUserIdAndRoomId(2, 1).toString(), stored(4).toString());
        // User 3 has written in room 1, but just reply 3, which does not count as top-level.
        QVERIFY(textMessages()->lastTopLevelTextMessageByUserIdAndRoomId(3, 1).isNull());
    }

    void lastInDiscussion_data()
    {
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<qint64>("topLevelId");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<bool>("topLevelLine");
        QTest::newRow("no replies, the author") << qint64(2) << qint64(4) << qint64(4) << false;
        QTest::newRow("no replies, another user") << qint64(1) << qint64(4) << qint64(0) << false;
        // User 2 wrote replies 2 and 5 in thread 1, and the higher one is expected.
        QTest::newRow("replies, his newest") << qint64(2) << qint64(1) << qint64(5) << false;
        // User 1 has no reply in the thread, so the search falls back to the top-level message,
        // which counts because he wrote it. With another author the answer is null.
        QTest::newRow("replies, none his, his top-level") << qint64(1) << qint64(1) << qint64(1) << false;
        // The wrong kind of id is logged but still answered. Message 2 has no replies of its own,
        // so the fallback gives message 2 itself when the user wrote it.
        QTest::newRow("a reply id, written by him") << qint64(2) << qint64(2) << qint64(2) << true;
        QTest::newRow("a reply id, written by another") << qint64(1) << qint64(2) << qint64(0) << true;
    }
    void lastInDiscussion()
    {
        QFETCH(qint64, userId);
        QFETCH(qint64, topLevelId);
        QFETCH(qint64, expected);
        QFETCH(bool, topLevelLine);
        test_support::LogCapture log;
        const TextMessage found = textMessages()->lastTextMessageByUserIdInDiscussion(userId, topLevelId);
        QCOMPARE(found.toString(), expected == 0 ? TextMessage().toString() : stored(expected).toString());
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, topLevelTextMessageExpectedText(topLevelId)),
                 topLevelLine ? 1 : 0);
        // Together with the count above, this shows that nothing else was logged at any level.
        QCOMPARE(log.records().size(), topLevelLine ? 1 : 0);
    }

    void discussions()
    {
        test_support::LogCapture log;
        // The top-level message 1 is not part of its own reply list.
        QCOMPARE(textMessages()->discussionTextMessageIds(1).vector(), (QVector<qint64> {2, 3, 5}));
        QCOMPARE(textMessages()->discussionTextMessageIds(4).vector(), QVector<qint64>());
        QCOMPARE(log.records().size(), 0);
        // In the order of their first reply; the top-level author did not reply.
        QCOMPARE(textMessages()->discussionUserIds(1), (QVector<qint64> {2, 3}));
        QCOMPARE(textMessages()->discussionUserIds(4), QVector<qint64>());
        // A missing thread gives the same empty list as one without replies; the log line is what
        // tells them apart.
        QCOMPARE(textMessages()->discussionTextMessageIds(99).vector(), QVector<qint64>());
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, textMessageNotFoundText(99)), 1);
    }

    void selections()
    {
        Storage *storage = m_fixture.storage();
        // Meetings of rooms 1 and 2 (user 1's), not of room 3; no issue.
        for (const TextMessage &message :
             {meeting(20, 1, TextMessageType::Meeting, 3000), meeting(21, 2, TextMessageType::Meeting, 1000),
              meeting(22, 3, TextMessageType::Meeting, 500), meeting(23, 1, TextMessageType::Issue, 100)})
            storage->textMessageDao()->insertTextMessage(message);
        // The order is by start time, not by id: 21 starts at 1000 and 20 at 3000. Meeting 22
        // starts at 500 and user 1 wrote it, but he is not in room 3, so membership decides and
        // not authorship.
        QCOMPARE(textMessages()->selectMeetingTextMessageIdsByUserId(1), (QVector<qint64> {21, 20}));
        QCOMPARE(textMessages()->selectMeetingTextMessageIdsByUserId(2), QVector<qint64> {20});

        // The result comes in ascending id order whatever order was asked for, and the unknown id
        // 99 is left out.
        QCOMPARE(textMessages()->selectTextMessagesByTextMessageIdsAndUserId({6, 4, 1, 99}, 1).textMessageIds(),
                 (QVector<qint64> {1, 4, 6}));
        // Once he left room 2, its message is dropped.
        m_fixture.engine()->userToRoomRelationEngine()->deleteUserToRoomRelationByUserIdAndRoomId(1, 2);
        QCOMPARE(textMessages()->selectTextMessagesByTextMessageIdsAndUserId({6, 4, 1}, 1).textMessageIds(),
                 (QVector<qint64> {1, 4}));
    }

    // Reader 1 sets one read time on a message; -1 as expected means now.
    void readTimestamps_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("readTime");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<bool>("skipped");
        // A time ahead of the clock is replaced by the present. The row works as long as the given
        // value lies in the future when the test runs.
        QTest::newRow("in the future") << qint64(4) << qint64(4102444800000) << qint64(-1) << false;
        // A negative time is raised to 0, so -5 is stored as 0 and not refused.
        QTest::newRow("negative") << qint64(4) << qint64(-5) << qint64(0) << false;
        // The slot first stores 5000 for reader 1 on message 2, and 100 then replaces it: the
        // later call wins, not the later time.
        QTest::newRow("older than the stored one") << qint64(2) << qint64(100) << qint64(100) << false;
        QTest::newRow("room the reader left") << qint64(6) << qint64(100) << qint64(0) << true;
    }
    void readTimestamps()
    {
        QFETCH(qint64, id);
        QFETCH(qint64, readTime);
        QFETCH(qint64, expected);
        QFETCH(bool, skipped);
        Storage *storage = m_fixture.storage();
        TextMessage read = stored(2);
        // Gives message 2 an earlier read time of reader 1 to be overwritten, and an entry of user
        // 3 that must come through unchanged.
        read.properties().setTextMessageReadTimestamps(TextMessageReadTimestamps {{1, 5000}, {3, 7}});
        storage->textMessageDao()->updateTextMessage(read);
        // Takes reader 1 out of room 2, where message 6 lies. The other rows use messages of room
        // 1 and are not affected.
        storage->userToRoomRelationDao()->deleteUserToRoomRelationByUserIdAndRoomId(1, 2);
        // Read after both preparations, so that it is the exact state the engine call starts from.
        const TextMessage before = stored(id);
        test_support::LogCapture log;
        const qint64 clockBefore = QDateTime::currentMSecsSinceEpoch();
        textMessages()->setTextMessagesReadTimestamps(1, {{id, readTime}});
        const qint64 clockAfter = QDateTime::currentMSecsSinceEpoch();
        if (skipped) {
            QCOMPARE(engine_test::linesAt(log, QtCriticalMsg,
                                          QStringLiteral("Cannot set read timestamp because the reader is not related "
                                                         "to the room in which the text message is located.")),
                     1);
            // A skipped entry leaves no trace but the log line: no event is sent and the message
            // stays as it was.
            QCOMPARE(m_fixture.recorder().count(), 0);
            QCOMPARE(stored(id).toString(), before.toString());
            return;
        }
        QCOMPARE(log.records().size(), 0);
        const TextMessage after = stored(id);
        // The default -99 differs from each expected value, so a missing entry cannot pass for a
        // stored 0.
        const qint64 storedTime = after.properties().textMessageReadTimestamps().value(1, -99);
        if (expected == -1)
            QVERIFY(storedTime >= clockBefore && storedTime <= clockAfter);
        else
            QCOMPARE(storedTime, expected);
        // The last-modified time comes from the clock even where the read time itself is 0 or 100.
        QVERIFY(after.lastModifiedUtcMillis() >= clockBefore && after.lastModifiedUtcMillis() <= clockAfter);
        // Only the reader's entry changed.
        TextMessage expectedMessage = before;
        expectedMessage.properties().textMessageReadTimestamps()[1] = storedTime;
        expectedMessage.setLastModifiedUtcMillis(after.lastModifiedUtcMillis());
        QCOMPARE(after.toString(), expectedMessage.toString());
        QCOMPARE(summaries(), QStringList {QStringLiteral("TextMessagesUpdatedEngineEvent %1 was %1").arg(id)});
        QCOMPARE(m_fixture.recorder().as<TextMessagesUpdatedEngineEvent>(0)->oldTextMessages().first().toString(),
                 before.toString());
        // Explicit read times leave no local item, unlike the marking tested in
        // markedAsReadWithLocalItems.
        QCOMPARE(readItemCount(), 0);
    }

    void readTimestampsOfSeveral()
    {
        const qint64 clockBefore = QDateTime::currentMSecsSinceEpoch();
        test_support::LogCapture log;
        // Two of the five entries cannot be applied; each is logged and passed over, and the other
        // three still go through.
        textMessages()->setTextMessagesReadTimestamps(2, {{5, 50}, {99, 1}, {1, 60}, {6, 70}, {3, 40}});
        const qint64 clockAfter = QDateTime::currentMSecsSinceEpoch();
        // 99 is missing and 6 lies in a room he is not in.
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, textMessageNotFoundText(99)), 1);
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, QStringLiteral("Cannot set read timestamp")), 1);
        // The changed messages share one event, with their ids in ascending order and not in the
        // order given above.
        QCOMPARE(summaries(), QStringList {"TextMessagesUpdatedEngineEvent 1,3,5 was 1,3,5"});
        for (const TextMessage &message : m_fixture.recorder().as<TextMessagesUpdatedEngineEvent>(0)->textMessages()) {
            QVERIFY(message.lastModifiedUtcMillis() >= clockBefore && message.lastModifiedUtcMillis() <= clockAfter);
            // The event must carry the messages as finally stored, new last-modified time
            // included.
            QCOMPARE(stored(message.textMessageId()).toString(), message.toString());
        }
    }

    void markedAsReadWithLocalItems()
    {
        const qint64 clockBefore = QDateTime::currentMSecsSinceEpoch();
        textMessages()->setTextMessageReadTimestampsByTextMessageIds({4, 1}, 3);
        const qint64 clockAfter = QDateTime::currentMSecsSinceEpoch();
        const qint64 readAt = stored(4).properties().textMessageReadTimestamps().value(3, -1);
        QVERIFY(readAt >= clockBefore && readAt <= clockAfter);
        // Both messages get the same time, so one clock reading has to serve the whole call.
        QCOMPARE(stored(1).properties().textMessageReadTimestamps().value(3, -1), readAt);
        // The last-modified time stays.
        QCOMPARE(stored(4).lastModifiedUtcMillis(), makeTextMessage(4, 2, 1).lastModifiedUtcMillis());
        QCOMPARE(readItemCount(), 1);
        // One item covers the whole call and maps each marked id to the time stored for it.
        QCOMPARE(readItems().first().dataAsTextMessagesReadTimestamps(),
                 (QMap<qint64, qint64> {{1, readAt}, {4, readAt}}));
        QStringList events = summaries();
        // The local item is announced first, then the marking. No updated event is sent for the
        // messages, which fits their unchanged last-modified time.
        QCOMPARE(events.size(), 2);
        QVERIFY(events.first().startsWith(QLatin1String("LocalDataItemCreatedEngineEvent")));
        QCOMPARE(m_fixture.recorder().as<TextMessagesMarkedAsReadEngineEvent>(1)->userId(), qint64(3));

        // Room 1 for user 3: the rest of it, then nothing left to mark.
        m_fixture.recorder().clear();
        // Messages 1 and 4 already have a read time of user 3, so they must not be marked again.
        textMessages()->setReadTimestampsForUnreadTextMessagesInRoom(1, 3);
        QCOMPARE(readItemCount(), 2);
        QCOMPARE(m_fixture.recorder().count(), 2);
        // The item names what was marked, at the time stored.
        const QMap<qint64, qint64> marked = readItems().last().dataAsTextMessagesReadTimestamps();
        // The exact ids are left open: the checks ask that something was marked and that 1 and 4
        // are not among it.
        QVERIFY(!marked.isEmpty());
        QVERIFY(!marked.contains(1) && !marked.contains(4));
        for (auto it = marked.cbegin(); it != marked.cend(); ++it)
            QCOMPARE(stored(it.key()).properties().textMessageReadTimestamps().value(3, -1), it.value());
        m_fixture.recorder().clear();
        textMessages()->setReadTimestampsForUnreadTextMessagesInRoom(1, 3);
        QCOMPARE(readItemCount(), 2);
        // With nothing left to mark no local item is made, but the marking is still announced, so
        // one event comes instead of two.
        QCOMPARE(m_fixture.recorder().count(), 1);
        QCOMPARE(m_fixture.recorder().as<TextMessagesMarkedAsReadEngineEvent>(0)->userId(), qint64(3));
        // An empty list is announced too.
        textMessages()->setTextMessageReadTimestampsByTextMessageIds({}, 3);
        // The recorder was not cleared after the previous call, so its event and this one make 2.
        QCOMPARE(m_fixture.recorder().count(), 2);
        QCOMPARE(readItemCount(), 2);
    }
};

TOLVAR_TEST_CLASS(TextMessageEngineTest)
using TextMessageEngineOverCacheTest = engine_test::OverStorageCache<TextMessageEngineTest>;
// Runs the same slots over the storage cache. An expectation that fits one storage alone fails in
// one of the two registrations.
TOLVAR_TEST_CLASS(TextMessageEngineOverCacheTest)
#include "tst_text_message_engine.moc"
