/*
 * Exercises the text message DAO against a storage file that is opened afresh for each test
 * function and each data row, so ids can start at 1 every time. Rows go in through the DAO with
 * values derived from their ids, which lets expected results be written as literals. Raw SQL on
 * the same file sets up states the DAO calls here do not produce, such as an unknown type value or
 * a foreign table that refers to a message. The last two tests look past results: at reads
 * interrupted halfway, for the picture and relation DAOs as well, and at locks left on the file.
 */
#include "persistent_data_entities/entity_id_range.h"
#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/text_message_list.h"
#include "persistent_data_entities/unread_text_messages_summary.h"
#include "persistent_data_entities/user_picture.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "persistent_data_entities/user_to_room_relation_map.h"
#include "storage/room_dao.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"
#include "storage/text_message_dao.h"
#include "storage/user_dao.h"
#include "storage/user_picture_dao.h"
#include "storage/user_to_room_relation_dao.h"
#include "storage_testing/storage_test_util.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/time_range.h"

#include <QCryptographicHash>
#include <QTest>
#include <QtEndian>

namespace {

// Times follow from the id, so a test can predict them without reading the row first: message 2 is
// last edited at 72 and last modified at 502. The defaults give a top-level message (parent 0) by
// user 1, created at time 0. Many expectations below depend on the 500 + id rule, so changing it
// breaks the literal maps and digests.
TextMessage makeMessage(qint64 id, qint64 roomId, qint64 parentId = 0, qint64 createdUtcMillis = 0,
                        TextMessageType type = TextMessageType::Regular, qint64 userId = 1)
{
    TextMessageProperties properties;
    properties.setLastEditedUtcMillis(70 + id);
    // Gives every generated message non-default properties, so a comparison of the property bytes
    // has something to lose.
    properties.setIssueAssignees({2, 3});
    return TextMessage(id, userId, roomId, parentId, type, TextMarkupType::TextMarkdown,
                       QStringLiteral("Text ") + QString::number(id) + QStringLiteral(" «ü»"), properties,
                       createdUtcMillis, 500 + id);
}

// Keeps the order of the list, so comparing the result also checks the sorting of a query. An
// empty list gives an empty string.
QString idsText(const TextMessageList &messages)
{
    QStringList ids;
    for (const TextMessage &message : messages)
        ids << QString::number(message.textMessageId());
    return ids.join(QLatin1Char(','));
}

// SHA-1 of the entries (id, time), each 8 bytes little-endian.
QByteArray pageDigest(const QVector<QPair<qint64, qint64>> &entries)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const auto &entry : entries) {
        char bytes[16];
        // The id takes bytes 0 to 7 and the time bytes 8 to 15, so the entry (1, 0) becomes 01
        // followed by fifteen zero bytes. The fixed byte order keeps the digest the same on every
        // host.
        qToLittleEndian(entry.first, bytes);
        qToLittleEndian(entry.second, bytes + 8);
        // The entries are hashed as one continuous stream, so their order matters and has to be
        // ascending by id to match the DAO.
        hash.addData(bytes, 16);
    }
    return hash.result();
}

} // namespace

class TextMessageDaoTest : public QObject {
    Q_OBJECT

    storage_test::StorageFile m_file;

    TextMessageDao *messages() { return m_file.storage()->textMessageDao(); }
    // Users 1 to 3, rooms 1 to 3; users 1 and 2 in rooms 1 and 2, user 3 in no room.
    void addPeople()
    {
        storage_test::addUsersAndRooms(m_file.storage(), 3);
        // Four relations in all. User 3 and room 3 stay without any, and the tests use them for
        // the cases with no membership or no messages.
        for (qint64 userId = 1; userId <= 2; ++userId)
            for (qint64 roomId = 1; roomId <= 2; ++roomId)
                m_file.storage()->userToRoomRelationDao()->insertUserToRoomRelation(
                    UserToRoomRelation(userId, roomId, UserToRoomRelationProperties()));
    }
    // A failed QCOMPARE returns only from this helper. The test is marked as failed, but the
    // calling function goes on with its next line.
    void compareMessages(const TextMessage &actual, const TextMessage &expected)
    {
        QCOMPARE(actual.toString(), expected.toString());
        // The text form leaves the reactions out.
        QCOMPARE(actual.properties().toByteArray(), expected.properties().toByteArray());
    }

private slots:
    void init()
    {
        // When the file does not open, this returns before addPeople(), which needs a working
        // storage.
        QVERIFY(m_file.open());
        addPeople();
    }
    void cleanup() { m_file.close(); }

    void recordOperations()
    {
        QCOMPARE(messages()->textMessageCount(), qint64(0));
        // Two calls with no insert between them give 1 and then 2, so an id is used up when it is
        // handed out and not when a row is stored. The inserts below choose their ids themselves.
        QCOMPARE(messages()->nextTextMessageId(), qint64(1));
        QCOMPARE(messages()->nextTextMessageId(), qint64(2));
        const TextMessage top = makeMessage(1, 1);
        messages()->insertTextMessage(top);
        // Sets up the queries below: room 1 holds message 1 with its replies 2 (by user 2) and 4
        // (by user 1), and room 2 holds the top-level message 3. Types differ too: 2 is an issue,
        // 3 a meeting, 1 and 4 are regular.
        messages()->insertTextMessage(makeMessage(2, 1, 1, 0, TextMessageType::Issue, 2));
        messages()->insertTextMessage(makeMessage(3, 2, 0, 0, TextMessageType::Meeting));
        messages()->insertTextMessage(makeMessage(4, 1, 1));
        compareMessages(messages()->findTextMessageByTextMessageId(1), top);
        // An unknown id gives a null message, not an exception.
        QVERIFY(messages()->findTextMessageByTextMessageId(99).isNull());
        QCOMPARE(messages()->textMessageCount(), qint64(4));
        // The text is stored as its UTF-8 bytes.
        QSqlQuery type =
            m_file.connection().exec(QStringLiteral("SELECT typeof(TEXT_MESSAGE_TEXT) FROM TEXT_MESSAGE LIMIT 1"));
        QVERIFY(type.next());
        QCOMPARE(type.value(0).toString(), QStringLiteral("blob"));
        // Only one row was fetched, so the SELECT has not run to its end. Finishing it resets the
        // statement, which would otherwise stay active on this connection during the writes that
        // follow.
        type.finish();

        // Replies count here: message 4 answers message 1 and is still the last one by user 1 in
        // room 1. The top-level query below skips 2 and 4 for having a parent, and so gives 1.
        QCOMPARE(messages()->lastTextMessageByUserIdAndRoomId(1, 1).textMessageId(), qint64(4));
        QCOMPARE(messages()->lastTextMessageByUserIdAndRoomId(2, 1).textMessageId(), qint64(2));
        QVERIFY(messages()->lastTextMessageByUserIdAndRoomId(2, 2).isNull());
        QCOMPARE(messages()->lastTopLevelTextMessageInRoom(1).textMessageId(), qint64(1));
        QVERIFY(messages()->lastTopLevelTextMessageInRoom(3).isNull());

        QCOMPARE(messages()->selectAllTextMessageIds(), (QVector<qint64> {1, 2, 3, 4}));
        QCOMPARE(messages()->selectTextMessageIdsByUserId(1), (QVector<qint64> {1, 3, 4}));
        QCOMPARE(messages()->selectTextMessageIdsByUserIdAndRoomId(1, 1), (QVector<qint64> {1, 4}));
        QCOMPARE(messages()->selectUserIdsWhoCreatedTextMessagesInRoom(1), (QVector<qint64> {1, 2}));
        QCOMPARE(messages()->selectUserIdsWhoCreatedTextMessagesInRoom(3), QVector<qint64>());

        // Id 99 has no row and 4 is asked for twice, yet the result holds just 1 and 4. The list
        // is sorted before the comparison, so the test does not depend on the order in which the
        // DAO returns it.
        TextMessageList byIds = messages()->selectTextMessagesByTextMessageIds({4, 99, 1, 4});
        std::sort(byIds.begin(), byIds.end(),
                  [](const TextMessage &a, const TextMessage &b) { return a.textMessageId() < b.textMessageId(); });
        QCOMPARE(idsText(byIds), QStringLiteral("1,4"));
        compareMessages(byIds.first(), top);
        QVERIFY(messages()->selectTextMessagesByTextMessageIds({}).isEmpty());
        QCOMPARE(idsText(messages()->selectTextMessagesByRoomIdsAndTextMessageType({1, 2}, TextMessageType::Issue)),
                 QStringLiteral("2"));
        QCOMPARE(idsText(messages()->selectTextMessagesByRoomIdsAndTextMessageType({1, 2}, TextMessageType::Meeting)),
                 QStringLiteral("3"));
        QCOMPARE(idsText(messages()->selectTextMessagesByRoomIdsAndTextMessageType({1}, TextMessageType::Regular)),
                 QStringLiteral("1,4"));
        // An empty room list selects nothing; it does not mean all rooms.
        QVERIFY(messages()->selectTextMessagesByRoomIdsAndTextMessageType({}, TextMessageType::Regular).isEmpty());

        // Every column but the id is overwritten.
        TextMessage changed(1, 2, 2, 0, TextMessageType::Issue, TextMarkupType::TextCode, QStringLiteral("new"),
                            TextMessageProperties(), 5, 6);
        messages()->updateTextMessage(changed);
        compareMessages(messages()->findTextMessageByTextMessageId(1), changed);
        // Updating an id that has no row neither throws nor inserts, so the count stays at 4.
        messages()->updateTextMessage(makeMessage(99, 1));
        QCOMPARE(messages()->textMessageCount(), qint64(4));

        // Message 4 was inserted as a reply to 1 and stays when 1 goes: deleting a parent does not
        // take its replies along.
        messages()->deleteTextMessageByTextMessageId(1);
        QCOMPARE(messages()->selectAllTextMessageIds(), (QVector<qint64> {2, 3, 4}));
        // Each delete takes one more row: user 2 wrote only message 2, and room 2 holds only
        // message 3 by now, because message 1, which the update moved there, is already gone.
        // Message 4 in room 1 is left.
        messages()->deleteTextMessagesByUserId(2);
        QCOMPARE(messages()->selectAllTextMessageIds(), (QVector<qint64> {3, 4}));
        messages()->deleteTextMessagesByRoomId(2);
        QCOMPARE(messages()->selectAllTextMessageIds(), QVector<qint64> {4});

        // Id 4 is still taken, and room 99 does not exist. Both inserts have to end in a
        // StorageException and not be dropped silently.
        QVERIFY_EXCEPTION_THROWN(messages()->insertTextMessage(makeMessage(4, 1)), StorageException);
        QVERIFY_EXCEPTION_THROWN(messages()->insertTextMessage(makeMessage(5, 99)), StorageException);
    }

    void textRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        // Code that treats the text as a zero-terminated string would bring back just "before".
        // The next two rows check the same for a trailing zero and for a text of nothing else.
        QTest::newRow("zero in the middle") << QStringLiteral("before") + QChar(0) + QStringLiteral("after");
        QTest::newRow("zero at the end") << QStringLiteral("end") + QChar(0);
        QTest::newRow("only zeros") << QString(3, QChar(0));
        QTest::newRow("empty") << QString();
        // The first character takes four bytes in UTF-8 and two QChar units in memory, the last
        // one three bytes and one unit, so both conversions must handle characters of different
        // lengths.
        QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x98\x80 \xE2\x82\xAC");
    }
    void textRoundTrip()
    {
        QFETCH(QString, text);
        TextMessage message = makeMessage(1, 1);
        message.setText(text);
        messages()->insertTextMessage(message);
        QCOMPARE(messages()->findTextMessageByTextMessageId(1).text(), text);
        // Doubling the text makes the update store something other than the insert did, and moves
        // a trailing zero into the middle: "end" and a zero become "end", zero, "end", zero. The
        // empty text stays empty.
        message.setText(text + text);
        messages()->updateTextMessage(message);
        compareMessages(messages()->findTextMessageByTextMessageId(1), message);
    }

    void unknownTypeReadsAsRegular()
    {
        // Stored as an issue first, so that Regular in the check below can only come from the
        // fallback and not from the inserted value.
        messages()->insertTextMessage(makeMessage(1, 1, 0, 0, TextMessageType::Issue));
        QVERIFY(m_file.rawSql(QStringLiteral("UPDATE TEXT_MESSAGE SET TEXT_MESSAGE_TYPE = 1")));
        // Starts capturing after the setup, right before the read under test. One row with one bad
        // value has to give exactly one log line, which ends with that value.
        test_support::LogCapture log;
        QVERIFY(messages()->findTextMessageByTextMessageId(1).textMessageType() == TextMessageType::Regular);
        const QList<test_support::CapturedLog> lines = log.matching(QStringLiteral("Unexpected value:"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().message.endsWith(QStringLiteral(" 1")), qPrintable(lines.first().message));
    }

    void deletingReferencedMessageFails()
    {
        messages()->insertTextMessage(makeMessage(1, 1));
        // Adds a table whose foreign key points at the messages, with no ON DELETE action, so
        // SQLite refuses to delete a message while a row here still names it.
        QVERIFY(
            m_file.rawSql(QStringLiteral("CREATE TABLE REFERRER (TEXT_MESSAGE_ID INTEGER, "
                                         "FOREIGN KEY (TEXT_MESSAGE_ID) REFERENCES TEXT_MESSAGE (TEXT_MESSAGE_ID))")));
        QVERIFY(m_file.rawSql(QStringLiteral("INSERT INTO REFERRER VALUES (1)")));
        test_support::LogCapture log;
        try {
            messages()->deleteTextMessageByTextMessageId(1);
            QFAIL("no exception");
        } catch (const StorageException &exception) {
            // The exception has to name the DAO function that failed, followed by a colon, and
            // also carry SQLite's own error text.
            QVERIFY2(exception.where().startsWith(
                         QStringLiteral("storage_impl::TextMessageDaoImpl::deleteTextMessageByTextMessageId:")),
                     qPrintable(exception.where()));
            QVERIFY(exception.message().contains(QStringLiteral("FOREIGN KEY constraint failed")));
        }
        // The refused delete must leave the row in place.
        QVERIFY(!messages()->findTextMessageByTextMessageId(1).isNull());
    }

    void latestMessages_data()
    {
        QTest::addColumn<qint64>("aboveId");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("ids");
        // A limit keeps the highest ids but returns them in ascending order: of 5, 7, 9 and 11,
        // three give 7,9,11 and not 5,7,9.
        QTest::newRow("from 0, 3") << qint64(0) << 3 << "7,9,11";
        // The lower bound is exclusive: 9 itself is left out, which leaves one message although
        // three are allowed.
        QTest::newRow("above 9, 3") << qint64(9) << 3 << "11";
        QTest::newRow("limit 0") << qint64(0) << 0 << "";
        // A negative limit means no limit, whereas 0 gives an empty list.
        QTest::newRow("no limit") << qint64(0) << -1 << "5,7,9,11";
        QTest::newRow("above all") << qint64(11) << 3 << "";
    }
    void latestMessages()
    {
        QFETCH(qint64, aboveId);
        QFETCH(int, limit);
        QFETCH(QString, ids);
        for (const qint64 id : {5, 7, 9, 11})
            messages()->insertTextMessage(makeMessage(id, 1));
        // Has the highest id of all but lies in another room, so a query that forgot the room
        // would return it.
        messages()->insertTextMessage(makeMessage(12, 2));
        QCOMPARE(idsText(messages()->selectLatestTextMessagesInRoom(1, aboveId, limit)), ids);
    }

    // Top-level messages 1 (time 100), 3 (300), 5 (500) in room 1, replies 2
    // (200) and 4 (400), a top-level message 6 (300) in room 2.
    void topLevelIdRange_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("leftAfterDelete");
        // The delete takes every id of the range, replies included.
        QTest::newRow("all") << qint64(0) << qint64(1000) << "EntityIdRange[1..5]"
                             << "";
        // The range starts at the first top-level message created at or after the start, here 3 at
        // time 300, and ends at the last one created before the end. Reply 2 at time 200 lies
        // below it and survives, while reply 4 falls inside and is deleted.
        QTest::newRow("from the second") << qint64(250) << qint64(1000) << "EntityIdRange[3..5]"
                                         << "1,2";
        // The start time is included and the end time is not: message 1 at 100 counts, message 3
        // at 300 does not.
        QTest::newRow("half-open end") << qint64(100) << qint64(300) << "EntityIdRange[1..1]"
                                       << "2,3,4,5";
        // With no top-level message at or after 600 there is no lower bound, and the whole range
        // is null. The next row lacks the upper bound instead, since nothing was created before
        // 100.
        QTest::newRow("all before the start") << qint64(600) << qint64(1000) << "EntityIdRange[Null]"
                                              << "1,2,3,4,5";
        QTest::newRow("none before the end") << qint64(0) << qint64(100) << "EntityIdRange[Null]"
                                             << "1,2,3,4,5";
        // Both bounds exist but cross: the first message from 350 on is 5, and the last one before
        // 450 is 3. The range is therefore not null, and the delete does run with it but must
        // remove nothing.
        QTest::newRow("gap between") << qint64(350) << qint64(450) << "EntityIdRange[5..3]"
                                     << "1,2,3,4,5";
    }
    void topLevelIdRange()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(QString, range);
        QFETCH(QString, leftAfterDelete);
        messages()->insertTextMessage(makeMessage(1, 1, 0, 100));
        messages()->insertTextMessage(makeMessage(2, 1, 1, 200));
        messages()->insertTextMessage(makeMessage(3, 1, 0, 300));
        messages()->insertTextMessage(makeMessage(4, 1, 3, 400));
        messages()->insertTextMessage(makeMessage(5, 1, 0, 500));
        // Same time as message 3 but in room 2, so it must not affect the range found for room 1.
        messages()->insertTextMessage(makeMessage(6, 2, 0, 300));
        const EntityIdRange found =
            messages()->topLevelTextMessageIdRangeByRoomIdAndCreatedTimeRange(1, TimeRange(from, to));
        QCOMPARE(found.toString(), range);
        // A null range is not passed to the delete; the rows that give one expect all five
        // messages to remain.
        if (!found.isNull())
            messages()->deleteTextMessagesByRoomIdAndTextMessageIdRange(1, found);
        QStringList left;
        // User 1 wrote all the messages, so this selection lists everything left in room 1.
        for (const qint64 id : messages()->selectTextMessageIdsByUserIdAndRoomId(1, 1))
            left << QString::number(id);
        QCOMPARE(left.join(QLatin1Char(',')), leftAfterDelete);
    }

    void lastModifiedMapsAndChecksum()
    {
        const QByteArray empty = QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha1);
        // A room without messages has no pages, so its checksum is the SHA-1 of no input.
        // Comparing in hex makes a failure readable.
        QCOMPARE(messages()->textMessageSummaryChecksumByRoomId(1, 10).toHex(), empty.toHex());

        TextMessage first = makeMessage(1, 1);
        // Overrides the usual 501 with 0, so that the bytes hashed for this entry can be written
        // out by hand below.
        first.setLastModifiedUtcMillis(0);
        messages()->insertTextMessage(first);
        // SHA-1 of the page digest over 01 and fifteen zero bytes.
        const QByteArray page =
            QCryptographicHash::hash(QByteArray("\x01", 1) + QByteArray(15, '\0'), QCryptographicHash::Sha1);
        // Hashing is done in two levels: each page gives a digest, and the checksum is the digest
        // of those digests joined together. This holds for a single page too, hence the second
        // hash over the same data.
        QCOMPARE(messages()->textMessageSummaryChecksumByRoomId(1, 10).toHex(),
                 QCryptographicHash::hash(page, QCryptographicHash::Sha1).toHex());

        for (const qint64 id : {2, 3, 5})
            messages()->insertTextMessage(makeMessage(id, 1));
        messages()->insertTextMessage(makeMessage(4, 2));
        QCOMPARE(messages()->textMessageIdToLastModifiedMap(1).toString(),
                 QStringLiteral("EntityIdToLastModifiedMap[1:0, 2:502, 3:503, 5:505]"));
        // Both ends of an id range are included.
        QCOMPARE(messages()->textMessageIdToLastModifiedMap(1, EntityIdRange(2, 3)).toString(),
                 QStringLiteral("EntityIdToLastModifiedMap[2:502, 3:503]"));
        // A range with crossed ends and a null range both select nothing; in particular, null does
        // not stand for the whole room.
        QCOMPARE(messages()->textMessageIdToLastModifiedMap(1, EntityIdRange(3, 2)).size(), 0);
        QCOMPARE(messages()->textMessageIdToLastModifiedMap(1, EntityIdRange()).size(), 0);

        // Page sizes below 1 are page size 1; pages of two hash two entries each.
        const QByteArray one = messages()->textMessageSummaryChecksumByRoomId(1, 1);
        QCOMPARE(messages()->textMessageSummaryChecksumByRoomId(1, 0).toHex(), one.toHex());
        QCOMPARE(messages()->textMessageSummaryChecksumByRoomId(1, -5).toHex(), one.toHex());
        // Pages are counted in entries, not in spans of ids: message 4 is in room 2, so the second
        // page holds 3 and 5.
        QCOMPARE(messages()->textMessageSummaryChecksumByRoomId(1, 2).toHex(),
                 QCryptographicHash::hash(pageDigest({{1, 0}, {2, 502}}) + pageDigest({{3, 503}, {5, 505}}),
                                          QCryptographicHash::Sha1)
                     .toHex());

        // Marking read leaves the checksum; a change of the last-modified time does not.
        messages()->setTextMessageReadTimestampsByTextMessageIds({1, 2, 3, 5}, 2, 9000);
        QCOMPARE(messages()->textMessageSummaryChecksumByRoomId(1, 1).toHex(), one.toHex());
        // Changes the time of message 3 from 503 to 1 behind the DAO's back. The next checksum
        // must show it, so a value remembered from an earlier call would fail here.
        QVERIFY(m_file.rawSql(
            QStringLiteral("UPDATE TEXT_MESSAGE SET LAST_MODIFIED_UTC_MILLIS = 1 WHERE TEXT_MESSAGE_ID = 3")));
        QVERIFY(messages()->textMessageSummaryChecksumByRoomId(1, 1) != one);
    }

    void readTimestamps()
    {
        for (const qint64 id : {1, 2, 3})
            messages()->insertTextMessage(makeMessage(id, 1));
        messages()->insertTextMessage(makeMessage(4, 2));
        messages()->insertTextMessage(makeMessage(5, 3));
        // Kept for the last check of this test: the text form has to change once read timestamps
        // are set, even though the last-modified time stays at 502.
        const QString before = messages()->findTextMessageByTextMessageId(2).toString();

        // User 1 is in rooms 1 and 2; room 3 is not his.
        UnreadTextMessagesSummary::RoomIdToUnreadTextMessageIds unread {{1, FlatSet<qint64> {1, 2, 3}},
                                                                        {2, FlatSet<qint64> {4}}};
        // User 1 wrote these messages himself and they still count as unread for him. Message 5 is
        // missing from the expectation because of its room.
        QCOMPARE(messages()->unreadTextMessagesSummaryByUserId(1).toByteArray().toHex(),
                 UnreadTextMessagesSummary(1, unread).toByteArray().toHex());
        // A user without rooms gets a real summary that carries his id and an empty map, not a
        // null object.
        const UnreadTextMessagesSummary nowhere = messages()->unreadTextMessagesSummaryByUserId(3);
        QVERIFY(!nowhere.isNull());
        QCOMPARE(nowhere.userId(), qint64(3));
        QVERIFY(nowhere.roomIdToUnreadTextMessageIds().isEmpty());

        // Id 99 has no row and is passed over without an error. The next call replaces the 1000
        // for the same user with 2000, user 2 gets an entry of his own, and the call with no ids
        // changes nothing.
        messages()->setTextMessageReadTimestampsByTextMessageIds({2, 99}, 1, 1000);
        messages()->setTextMessageReadTimestampsByTextMessageIds({2}, 1, 2000);
        messages()->setTextMessageReadTimestampsByTextMessageIds({2}, 2, 1500);
        messages()->setTextMessageReadTimestampsByTextMessageIds({}, 1, 3000);
        const TextMessage read = messages()->findTextMessageByTextMessageId(2);
        QCOMPARE(read.properties().textMessageReadTimestamps().toString(),
                 QStringLiteral("TextMessageReadTimestamps[1:2000, 2:1500]"));
        QCOMPARE(read.lastModifiedUtcMillis(), qint64(502));

        // Returns just the ids it has marked. Message 2 already has a timestamp for user 1, so it
        // is not in the result and keeps its 2000, as checked below; a second call finds nothing
        // left to mark.
        QCOMPARE(messages()->setReadTimestampsForUnreadTextMessagesInRoom(1, 1, 4000), (QVector<qint64> {1, 3}));
        QCOMPARE(messages()->setReadTimestampsForUnreadTextMessagesInRoom(1, 1, 5000), QVector<qint64>());
        QCOMPARE(messages()->findTextMessageByTextMessageId(2).properties().textMessageReadTimestamps().value(1),
                 qint64(2000));
        // A room with nothing unread drops out of the map altogether instead of staying with an
        // empty set. The byte comparison would notice the difference.
        unread.remove(1);
        QCOMPARE(messages()->unreadTextMessagesSummaryByUserId(1).toByteArray().toHex(),
                 UnreadTextMessagesSummary(1, unread).toByteArray().toHex());
        QVERIFY(before != read.toString());
    }

    // Every list read of these DAOs, cut short while stepping, throws at its
    // own function instead of returning the rows read so far.
    void listReadsFailWhileStepping_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("function");
        const QString pictureDao = QStringLiteral("storage_impl::UserPictureDaoImpl::");
        const QString relationDao = QStringLiteral("storage_impl::UserToRoomRelationDaoImpl::");
        const QString messageDao = QStringLiteral("storage_impl::TextMessageDaoImpl::");
        // The position in this list is the operation number that selects the case in the switch of
        // the test, so an entry added or moved here needs the same change there.
        const QStringList functions {
            pictureDao + "usersPicturesChecksumByUsersIds",
            relationDao + "selectUserToRoomRelationsByUserId",
            relationDao + "selectUserToRoomRelationsByRoomId",
            relationDao + "selectUserToRoomRelationsByRoomIds",
            relationDao + "selectAllUserToRoomRelations",
            relationDao + "userIdsByMutualRooms",
            messageDao + "selectTextMessagesByRoomIdsAndTextMessageType",
            messageDao + "selectAllTextMessageIds",
            messageDao + "selectTextMessageIdsByUserId",
            messageDao + "selectTextMessageIdsByUserIdAndRoomId",
            messageDao + "selectTextMessagesByTextMessageIds",
            messageDao + "textMessageIdToLastModifiedMap",
            messageDao + "textMessageIdToLastModifiedMap",
            // The checksum reads the map through the interface.
            messageDao + "textMessageIdToLastModifiedMap",
            messageDao + "selectLatestTextMessagesInRoom",
            messageDao + "unreadTextMessagesSummaryByUserId",
            messageDao + "setTextMessageReadTimestampsByTextMessageIds",
            messageDao + "setReadTimestampsForUnreadTextMessagesInRoom",
            messageDao + "selectUserIdsWhoCreatedTextMessagesInRoom",
        };
        // The number in front keeps the row names distinct, since one function name occurs three
        // times: for both overloads of the map and for the checksum. The section() call cuts the
        // name down to what follows the last "::".
        for (int operation = 0; operation < functions.size(); ++operation)
            QTest::newRow(qPrintable(QString::number(operation) + QLatin1Char(' ')
                                     + functions.at(operation).section(QStringLiteral("::"), -1)))
                << operation << functions.at(operation);
    }
    void listReadsFailWhileStepping()
    {
        QFETCH(int, operation);
        QFETCH(QString, function);
        QVector<qint64> ids;
        // Gives the reads enough rows to be stopped halfway. Even ids are by user 1 in room 1 and
        // odd ids by user 2 in room 2, thirty each.
        for (qint64 id = 1; id <= 60; ++id) {
            messages()->insertTextMessage(makeMessage(id, 1 + id % 2, 0, id, TextMessageType::Regular, 1 + id % 2));
            ids << id;
        }
        for (qint64 userId = 1; userId <= 3; ++userId)
            m_file.storage()->userPictureDao()->insertUserPicture(
                UserPicture(userId, QByteArray(10, 'x'), UserPictureProperties(), 1, userId));
        UserToRoomRelationDao *relations = m_file.storage()->userToRoomRelationDao();
        // The lambda captures this by reference, so the count carries on from call to call: the
        // first run marks for reader 101, the next for 102. With a fixed reader, a second run
        // would find nothing unread.
        qint64 reader = 100;
        const std::function<void()> read = [&]() {
            switch (operation) {
            case 0:
                m_file.storage()->userPictureDao()->usersPicturesChecksumByUsersIds({1, 2, 3});
                break;
            case 1:
                relations->selectUserToRoomRelationsByUserId(1);
                break;
            case 2:
                relations->selectUserToRoomRelationsByRoomId(1);
                break;
            case 3:
                relations->selectUserToRoomRelationsByRoomIds({1, 2});
                break;
            case 4:
                relations->selectAllUserToRoomRelations();
                break;
            case 5:
                relations->userIdsByMutualRooms(1);
                break;
            case 6:
                messages()->selectTextMessagesByRoomIdsAndTextMessageType({1, 2}, TextMessageType::Regular);
                break;
            case 7:
                messages()->selectAllTextMessageIds();
                break;
            case 8:
                messages()->selectTextMessageIdsByUserId(1);
                break;
            case 9:
                messages()->selectTextMessageIdsByUserIdAndRoomId(2, 1);
                break;
            case 10:
                messages()->selectTextMessagesByTextMessageIds(ids);
                break;
            case 11:
                messages()->textMessageIdToLastModifiedMap(1);
                break;
            case 12:
                messages()->textMessageIdToLastModifiedMap(1, EntityIdRange(1, 60));
                break;
            case 13:
                messages()->textMessageSummaryChecksumByRoomId(1, 10);
                break;
            case 14:
                messages()->selectLatestTextMessagesInRoom(1, 0, -1);
                break;
            case 15:
                messages()->unreadTextMessagesSummaryByUserId(1);
                break;
            case 16:
                messages()->setTextMessageReadTimestampsByTextMessageIds(ids, 7, 1000);
                break;
            // A new reader each time, so that every call marks as many.
            case 17:
                messages()->setReadTimestampsForUnreadTextMessagesInRoom(1, ++reader, 1000);
                break;
            case 18:
                messages()->selectUserIdsWhoCreatedTextMessagesInRoom(1);
                break;
            }
        };
        test_support::LogCapture log;
        // Marking read costs more than the read before it: cut early there.
        const QString text =
            storage_test::failureWhileStepping(m_file.connection(), read, operation == 17 ? 0.1 : 0.75);
        // The colon after the name matters because some names begin with others: without it,
        // selectTextMessageIdsByUserId would also accept an error from
        // selectTextMessageIdsByUserIdAndRoomId.
        QVERIFY2(text.startsWith(QStringLiteral("StorageException at ") + function + QLatin1Char(':')),
                 qPrintable(text));
        // SQLite's own word for a statement stopped from outside, which shows that the cut caused
        // the exception and not some other error.
        QVERIFY2(text.contains(QStringLiteral("interrupted")), qPrintable(text));
    }

    // A count leaves no read lock behind: another process can write at once.
    void countsReleaseTheFile()
    {
        messages()->insertTextMessage(makeMessage(1, 1));
        // Waits, with the event loop running, until the transaction around the insert has closed.
        // Otherwise the check after the counts could see that one still open.
        QTRY_VERIFY(!m_file.storage()->daoImplNeeds()->transactionAutomator()->isTransactionOpen());
        QCOMPARE(messages()->textMessageCount(), qint64(1));
        QCOMPARE(m_file.storage()->userPictureDao()->userPictureCount(), qint64(0));
        // Checked at once, without waiting: the counts themselves must leave no transaction open,
        // not merely one that the event loop would close later.
        QVERIFY(!m_file.storage()->daoImplNeeds()->transactionAutomator()->isTransactionOpen());
        QVERIFY(storage_test::writeFromAnotherConnection(m_file.path()));
    }
};

// The class with Q_OBJECT is defined in a source file, so the code moc generates for it has to be
// included below, after the full class definition.
TOLVAR_TEST_CLASS(TextMessageDaoTest)
#include "tst_text_message_dao.moc"
