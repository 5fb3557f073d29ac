/*
 * Drives a StorageCacheImpl through its DAOs over a real SQLite file and compares its answers with
 * those of the storage beneath it. Qt Test calls init() and cleanup() around each test and each
 * data row, so every run starts from a new directory and an empty file. Most tests share one path:
 * populate(), one read that loads a cache member, resetCounts(), then writes and further reads. A
 * count of 0 then shows that the member was kept up in memory, and a higher one that the cache
 * went back to the DAO. The snapshot tests instead destroy a cache, which saves it, and build
 * another over the same path, calling commit() before they look at the file from a second
 * connection.
 */
#include "counting_daos.h"
#include "persistent_data_entities/local_data_item.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "storage/storage_cache/src/impl/storage_cache_impl.h"
#include "storage_testing/storage_test_util.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"

#include <QCryptographicHash>
#include <QTest>

#include <functional>
#include <memory>

using storage_cache_impl::StorageCacheImpl;

namespace {

UserToRoomRelation member(qint64 userId, qint64 roomId)
{
    return UserToRoomRelation(userId, roomId, UserToRoomRelationProperties());
}

// The last two arguments follow from the id, so each reply gets values of its own: id 4 gives 400
// and 401. The parent id is what puts the message into a discussion of the room's chart.
TextMessage reply(qint64 id, qint64 roomId, qint64 parentId, qint64 userId = 1)
{
    return TextMessage(id, userId, roomId, parentId, TextMessageType::Regular, TextMarkupType::TextPlain,
                       QStringLiteral("reply"), TextMessageProperties(), 100 * id, 100 * id + 1);
}

// Works on its own copy, so the caller's message stays unread. An entry under the user's id is
// enough: unreadOnInsert expects such a message to be left out of that user's summary.
TextMessage readBy(TextMessage textMessage, qint64 userId)
{
    textMessage.properties().textMessageReadTimestamps().insert(userId, 5);
    return textMessage;
}

TextMessage issue(qint64 id, qint64 roomId)
{
    TextMessage textMessage = storage_test::makeTextMessage(id, roomId);
    textMessage.setTextMessageType(TextMessageType::Issue);
    return textMessage;
}

// Keeps the order of the ids as given; issueCharts relies on this to get two different filters
// from the same two rooms.
IssueFilter roomsFilter(const QVector<qint64> &roomIds)
{
    return IssueFilter({}, roomIds, {}, {}, {}, {}, false);
}

// The unread summaries, charts and checksums a snapshot keeps, as text.
QString persistedText(Storage *storage, const QVector<qint64> &userIds, const QVector<qint64> &roomIds)
{
    // Given the cache, these reads also load its members, so one function serves both to fill the
    // snapshot's content and to compare it later. Both calls must name the same users and rooms,
    // or the texts differ for that reason alone.
    QStringList lines;
    for (const qint64 userId : userIds)
        lines << storage_test::unreadSummaryText(storage->textMessageDao()->unreadTextMessagesSummaryByUserId(userId));
    for (const qint64 roomId : roomIds) {
        const DiscussionChart chart = storage->textMessageDao()->discussionChartByRoomId(roomId);
        lines << QString::fromLatin1(chart.toByteArray().toHex());
        lines << QString::fromLatin1(storage->textMessageDao()->textMessageSummaryChecksumByRoomId(roomId, 2).toHex());
    }
    return lines.join(QLatin1Char('\n'));
}

// Logged when a saved row cannot be read back. damagedSnapshotsStartEmpty expects it once,
// lastOfTwoRowsIsReadAndBothGo not at all.
const char DeserializeText[] = "Can't deserialize StorageCacheImpl, app start may slow down";

} // namespace

// The storage cache over counting DAOs of a SQLite file: what each read and
// write of the text message cache and the snapshot costs and keeps.
class StorageCacheTest : public QObject {
    Q_OBJECT

    QTemporaryDir *m_dir = nullptr;
    // Also the name of the storage's Qt connection, which is how connection() finds it.
    QString m_path;
    // Passed on to m_cache and not deleted by this class, so it is used only while that cache
    // lives. It is null after buildOverStorageImpl(), so a test built that way cannot call
    // counted().
    storage_test::CountingStorage *m_counting = nullptr;
    StorageCacheImpl *m_cache = nullptr;
    // Set by buildOverStorageImpl.
    StorageImpl *m_storageImpl = nullptr;

    // A new cache over the same file, the old one saving as it goes.
    void build()
    {
        // The old cache goes first, so that its snapshot is in the file before the next storage
        // opens it. The pointer is cleared at once because a failing QVERIFY below returns early,
        // and cleanup() would otherwise delete the same cache again.
        delete m_cache;
        m_cache = nullptr;
        auto *storage = new StorageImpl;
        QVERIFY(storage->init(m_path));
        m_counting = new storage_test::CountingStorage(storage);
        // Construction already takes up a saved snapshot: its members are filled when build()
        // returns, and anything logged about a bad row appears during this call.
        m_cache = new StorageCacheImpl(m_counting, nullptr);
    }
    // A cache straight over a SQLite storage, as the server builds it.
    void buildOverStorageImpl()
    {
        // Same order as in build(): save and close, clear the pointer, then open the file again.
        delete m_cache;
        m_cache = nullptr;
        m_counting = nullptr;
        auto *storage = new StorageImpl;
        QVERIFY(storage->init(m_path));
        // Kept beside the cache so that aLostTurnClearsTheCache can call
        // commitPendingTransaction() on the storage itself.
        m_storageImpl = storage;
        m_cache = static_cast<StorageCacheImpl *>(storage_cache_impl::createStorageCache(storage, nullptr));
    }
    TextMessageDao *messages() const { return m_cache->textMessageDao(); }
    // The counting layer between cache and storage. A test's own call through it is counted too,
    // which latestMessagesFromMemory has to allow for in its numbers.
    storage_test::CountingTextMessageDao &counted() const { return m_counting->textMessages; }
    // Passing false only looks the connection up and does not open it if it is closed.
    QSqlDatabase connection() const { return QSqlDatabase::database(m_path, false); }
    // Runs on the storage's own connection, because a TEMP trigger exists only for the connection
    // that created it.
    bool rawSql(const QString &sql) const { return storage_test::rawSql(connection(), sql); }
    QString textMessageCacheText() const
    {
        // Takes what follows "TextMessageCache[" and cuts it at the first closing bracket. This
        // holds as long as that part of the text has no brackets of its own, as AttachmentCache
        // has.
        return m_cache->toString().section(QStringLiteral("TextMessageCache["), 1).section(QLatin1Char(']'), 0, 0);
    }
    // Looks through a second connection and so sees only committed rows; call commit() first, or a
    // row written or deleted a moment ago is reported as it was before.
    qint64 snapshotRows() const
    {
        const QVariantList values = storage_test::readColumn(
            m_path, QStringLiteral("SELECT COUNT(*) FROM LOCAL_DATA_ITEM WHERE DATA_TYPE = 2"));
        // COUNT(*) gives a row even for an empty table, so an empty list means that the query
        // failed; -1 keeps that apart from a true 0.
        return values.isEmpty() ? -1 : values.first().toLongLong();
    }
    // Users 1 to 9 and rooms 1 to 9; users 3, 5 and 9 in rooms 5 to 7.
    void populate()
    {
        // Everything is written through the cache, not beneath it, so the cache sees each change.
        // Three users in three rooms make nine relations; rooms 1 to 4, 8 and 9 get no member
        // here, which later tests use for messages that concern nobody.
        storage_test::addUsersAndRooms(m_cache, 9);
        for (const qint64 userId : {3, 5, 9})
            for (qint64 roomId = 5; roomId <= 7; ++roomId)
                m_cache->userToRoomRelationDao()->insertUserToRoomRelation(member(userId, roomId));
    }
    // Stored, read into the members and saved: users 3 and 5, rooms 5 and 6.
    QString fillPersisted()
    {
        // The row itself is written only when the cache is deleted or saveToLocalDataItem() is
        // called. What the closing persistedText() loads is what that save will contain, and its
        // result is the text a restored cache has to give.
        populate();
        messages()->insertTextMessage(storage_test::makeTextMessage(1, 5, 3));
        messages()->insertTextMessage(reply(2, 5, 1, 5));
        messages()->insertTextMessage(storage_test::makeTextMessage(3, 6, 9));
        return persistedText(m_cache, {3, 5}, {5, 6});
    }
    // Writes stay in an open transaction until the event loop gets a turn. QTRY_VERIFY runs the
    // loop while it waits, and sqlite3_get_autocommit() turns non-zero once no transaction is
    // open; only then can another connection see the writes.
    void commit() { QTRY_VERIFY(sqlite3_get_autocommit(storage_test::sqliteHandle(connection())) != 0); }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        m_path = m_dir->filePath(QStringLiteral("tolvar_server_database_v9.db"));
        build();
    }
    void cleanup()
    {
        // The cache must go before the directory, since its destructor still writes the snapshot
        // into the file there.
        delete m_cache;
        m_cache = nullptr;
        delete m_dir;
    }

    void emptyTexts()
    {
        // Pins the whole text, names and order included, because textMessageCacheText() and the
        // size comparisons of other tests cut their expectations out of it.
        QCOMPARE(m_cache->toString(),
                 QStringLiteral("StorageCacheImpl[UserCache[0], UserPictureCache[0], RoomCache[Empty], "
                                "UserToRoomRelationCache[m_byUserIdAndRoomIdCache.size()=0, "
                                "m_userIdsByMutualRoomsCache.size()=0, m_byUserIdCache.size()=0, "
                                "m_byRoomIdCache.size()=0], "
                                "TextMessageCache[m_textMessageHash.size()=0, "
                                "m_textMessageIdToLastModifiedCache.size()=0, "
                                "m_unreadTextMessagesSummaryCache.size()=0, "
                                "m_textMessageSummaryChecksumCache.size()=0, m_userIdsByRoomIdCache.size()=0, "
                                "m_discussionChartCache.size()=0, m_issueChartCache.size()=0], "
                                "AttachmentCache[m_attachmentHash=AttachmentHash[m_hash.size()=0, "
                                "m_textMessageIdToAttachmentIdsMap.size()=0], "
                                "m_attachmentIdToLastModifiedCache.size()=0, "
                                "m_attachmentSummaryChecksumCache.size()=0], AttachmentUploadTaskCache[0], "
                                "AttachmentDownloadTaskCache[0], LocalDataItemCache[Empty], "
                                "ServerPropertyCache[m_hash.size()=0]]"));
    }

    // An insert does not put the message into the hash; the first find does.
    void findAfterInsertAsksOnceAndReadWritesEmptyTheHash()
    {
        populate();
        messages()->insertTextMessage(storage_test::makeTextMessage(1, 5));
        messages()->insertTextMessage(storage_test::makeTextMessage(2, 5));
        counted().resetCounts();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(messages()->findTextMessageByTextMessageId(1).toString(),
                     storage_test::makeTextMessage(1, 5).toString());
            messages()->findTextMessageByTextMessageId(2);
        }
        // Six finds of two ids reach the DAO twice, once for each id.
        QCOMPARE(counted().count("findTextMessageByTextMessageId"), 2);
        // The whole hash goes, not only the message read.
        messages()->setTextMessageReadTimestampsByTextMessageIds({1}, 3, 1000);
        messages()->findTextMessageByTextMessageId(2);
        // Message 2 was not among the ids marked as read, yet it is asked for a third time.
        QCOMPARE(counted().count("findTextMessageByTextMessageId"), 3);
        QCOMPARE(messages()->findTextMessageByTextMessageId(1).properties().textMessageReadTimestamps().value(3),
                 qint64(1000));
        messages()->setReadTimestampsForUnreadTextMessagesInRoom(5, 5, 2000);
        messages()->findTextMessageByTextMessageId(2);
        // The find of message 1 just above was the fourth call, so this one of message 2, after
        // the second read write, is the fifth.
        QCOMPARE(counted().count("findTextMessageByTextMessageId"), 5);
    }

    // The room's latest messages come from the kept map and messages, as the
    // DAO would give them; a message written meanwhile is read again, with
    // the rest, in one query.
    void latestMessagesFromMemory_data()
    {
        // The room holds 5, 7, 9 and 11. The lower bound is exclusive, so above 9 leaves only 11
        // and above 11 leaves nothing; a limit of -1 gives all four, a limit of 0 none.
        QTest::addColumn<qint64>("aboveId");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("count");
        QTest::newRow("from 0, 3") << qint64(0) << 3 << 3;
        QTest::newRow("above 9, 3") << qint64(9) << 3 << 1;
        QTest::newRow("limit 0") << qint64(0) << 0 << 0;
        QTest::newRow("no limit") << qint64(0) << -1 << 4;
        QTest::newRow("above all") << qint64(11) << 3 << 0;
    }
    void latestMessagesFromMemory()
    {
        QFETCH(qint64, aboveId);
        QFETCH(int, limit);
        QFETCH(int, count);
        populate();
        for (const qint64 id : {5, 7, 9, 11})
            messages()->insertTextMessage(storage_test::makeTextMessage(id, 5));
        // The highest id of all, but in another room: it would come first if the room were not
        // taken into account.
        messages()->insertTextMessage(storage_test::makeTextMessage(12, 6));
        // Asks the counted DAO directly, past the cache. Each use adds one to the count of
        // selectLatestTextMessagesInRoom, and the expected numbers below include it.
        const auto fromDao = [&] { return counted().selectLatestTextMessagesInRoom(5, aboveId, limit).toString(); };
        // This first call loads the map and the messages; only the calls after the reset are meant
        // to come from memory.
        QCOMPARE(messages()->selectLatestTextMessagesInRoom(5, aboveId, limit).toString(), fromDao());
        counted().resetCounts();
        QCOMPARE(messages()->selectLatestTextMessagesInRoom(5, aboveId, limit).size(), count);
        QCOMPARE(messages()->selectLatestTextMessagesInRoom(5, aboveId, limit).toString(), fromDao());
        // The one call is that of fromDao(); the two through the cache added none.
        QCOMPARE(counted().count("selectLatestTextMessagesInRoom"), 1);
        // Rules out that the cache fetched the messages one by one instead of by the counted
        // query.
        QCOMPARE(counted().count("findTextMessageByTextMessageId"), 0);
        TextMessage changed = messages()->findTextMessageByTextMessageId(11);
        changed.setText(QStringLiteral("changed"));
        messages()->updateTextMessage(changed);
        counted().resetCounts();
        QCOMPARE(messages()->selectLatestTextMessagesInRoom(5, aboveId, limit).toString(), fromDao());
        // The updated message 11 has to be read again only if it belongs to the result: then the
        // cache's own query joins that of fromDao() and makes 2. With aboveId 11 or limit 0 the
        // result is empty and fromDao() alone remains.
        QCOMPARE(counted().count("selectLatestTextMessagesInRoom"), aboveId < 11 && limit != 0 ? 2 : 1);
    }

    void userIdsByRoom()
    {
        populate();
        messages()->insertTextMessage(storage_test::makeTextMessage(1, 5, 3));
        messages()->insertTextMessage(storage_test::makeTextMessage(2, 5, 9));
        // Loads the list for room 5; without this read the inserts below would have nothing to
        // keep up.
        QCOMPARE(messages()->selectUserIdsWhoCreatedTextMessagesInRoom(5), (QVector<qint64> {3, 9}));
        counted().resetCounts();
        messages()->insertTextMessage(storage_test::makeTextMessage(3, 5, 5));
        messages()->insertTextMessage(storage_test::makeTextMessage(4, 5, 9));
        // Author 5 is placed in ascending order between 3 and 9, and the second message by 9 adds
        // no duplicate.
        QCOMPARE(messages()->selectUserIdsWhoCreatedTextMessagesInRoom(5), (QVector<qint64> {3, 5, 9}));
        QCOMPARE(counted().count("selectUserIdsWhoCreatedTextMessagesInRoom"), 0);
        messages()->deleteTextMessageByTextMessageId(4);
        QCOMPARE(messages()->selectUserIdsWhoCreatedTextMessagesInRoom(5), (QVector<qint64> {3, 5, 9}));
        // User 9 still has message 2, so the answer is unchanged, but the list of ids alone cannot
        // tell that. A delete therefore drops it and costs one read.
        QCOMPARE(counted().count("selectUserIdsWhoCreatedTextMessagesInRoom"), 1);
    }

    void bulkDeletesEmptyEveryMember_data()
    {
        // The number picks the branch in the test body: 0 deletes by room, 1 by user, 2 by room
        // and id range.
        QTest::addColumn<int>("kind");
        QTest::newRow("by room") << 0;
        QTest::newRow("by user") << 1;
        QTest::newRow("by room and range") << 2;
    }
    void bulkDeletesEmptyEveryMember()
    {
        QFETCH(int, kind);
        populate();
        messages()->insertTextMessage(storage_test::makeTextMessage(1, 5, 3));
        messages()->insertTextMessage(storage_test::makeTextMessage(2, 6, 5));
        for (const qint64 roomId : {5, 6}) {
            // Room 5 gives message 1 and room 6 message 2. The loop loads two entries into each
            // member kept by message or room; the last-modified map is not asked for by name, but
            // one of these reads fills it as well.
            messages()->findTextMessageByTextMessageId(roomId - 4);
            messages()->textMessageSummaryChecksumByRoomId(roomId, 10);
            messages()->selectUserIdsWhoCreatedTextMessagesInRoom(roomId);
            messages()->discussionChartByRoomId(roomId);
        }
        messages()->unreadTextMessagesSummaryByUserId(9);
        messages()->issueChart(IssueFilter());
        QCOMPARE(
            textMessageCacheText(),
            QStringLiteral("m_textMessageHash.size()=2, m_textMessageIdToLastModifiedCache.size()=2, "
                           "m_unreadTextMessagesSummaryCache.size()=1, m_textMessageSummaryChecksumCache.size()=2, "
                           "m_userIdsByRoomIdCache.size()=2, m_discussionChartCache.size()=2, "
                           "m_issueChartCache.size()=1"));
        // Room 7 holds nothing: the other room's and user's entries go all the same.
        if (kind == 0)
            messages()->deleteTextMessagesByRoomId(7);
        else if (kind == 1)
            messages()->deleteTextMessagesByUserId(8);
        else
            messages()->deleteTextMessagesByRoomIdAndTextMessageIdRange(7, EntityIdRange(1, 9));
        // No message matches in any of the three cases: room 7 is empty, user 8 wrote nothing, and
        // ids 1 and 2 lie within the range but in other rooms. Bulk deletes thus clear everything
        // without looking at what they hit.
        QCOMPARE(
            textMessageCacheText(),
            QStringLiteral("m_textMessageHash.size()=0, m_textMessageIdToLastModifiedCache.size()=0, "
                           "m_unreadTextMessagesSummaryCache.size()=0, m_textMessageSummaryChecksumCache.size()=0, "
                           "m_userIdsByRoomIdCache.size()=0, m_discussionChartCache.size()=0, "
                           "m_issueChartCache.size()=0"));
    }

    void guardsLogAndThrow_data()
    {
        // The number is the index into the writes array of the test body, so rows and lambdas must
        // stay in the same order.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("text");
        QTest::newRow("insert of a stored id") << 0 << "TextMessage already exists in database.";
        QTest::newRow("insert ignored") << 1 << "Could not insert TextMessage into database";
        QTest::newRow("update of a missing id") << 2 << "TextMessage not found in database.";
        QTest::newRow("update rewritten") << 3 << "Could not update TextMessage in database.";
        QTest::newRow("delete of a missing id") << 4 << "TextMessage not found in database.";
    }
    void guardsLogAndThrow()
    {
        QFETCH(int, operation);
        QFETCH(QString, text);
        populate();
        messages()->insertTextMessage(storage_test::makeTextMessage(1, 5, 3));
        // These reads load members for user 5 and room 5, so that an entry wrongly changed by a
        // refused write would show in the comparisons at the end.
        messages()->unreadTextMessagesSummaryByUserId(5);
        messages()->discussionChartByRoomId(5);
        messages()->textMessageIdToLastModifiedMap(5);
        // Message 1 has to be stored before this trigger exists. RAISE(IGNORE) skips the insert
        // without an SQLite error, so the write seems to succeed and only the absent row gives it
        // away.
        QVERIFY(rawSql(QStringLiteral("CREATE TEMP TRIGGER IGNORED BEFORE INSERT ON TEXT_MESSAGE "
                                      "BEGIN SELECT RAISE(IGNORE); END")));
        // Changes the row right after the update, so that what is stored is not what was passed
        // in, again without an error from SQLite.
        QVERIFY(rawSql(QStringLiteral("CREATE TEMP TRIGGER REWRITTEN AFTER UPDATE ON TEXT_MESSAGE BEGIN "
                                      "UPDATE TEXT_MESSAGE SET TEXT_MESSAGE_TEXT = 'rewritten' "
                                      "WHERE TEXT_MESSAGE_ID = NEW.TEXT_MESSAGE_ID; END")));
        // Message 1 lies in room 5; naming room 6 here makes the failing update concern two rooms,
        // and both are compared below.
        TextMessage moved = storage_test::makeTextMessage(1, 6, 3);
        // The first write uses room 6 with the stored id 1: the id alone decides that the message
        // already exists.
        const std::function<void()> writes[] = {
            [&]() { messages()->insertTextMessage(storage_test::makeTextMessage(1, 6)); },
            [&]() { messages()->insertTextMessage(storage_test::makeTextMessage(2, 5)); },
            [&]() { messages()->updateTextMessage(storage_test::makeTextMessage(2, 5)); },
            [&]() { messages()->updateTextMessage(moved); },
            [&]() { messages()->deleteTextMessageByTextMessageId(2); },
        };
        // Started only after the setup, so that the count of log lines below belongs to the one
        // write under test.
        test_support::LogCapture log;
        QString thrown;
        try {
            writes[operation]();
        } catch (const StorageException &exception) {
            // Stays empty if nothing is thrown, and the comparison below then fails.
            thrown = exception.message();
        }
        QCOMPARE(thrown, text);
        QCOMPARE(log.matching(text).size(), 1);
        QCOMPARE(log.matching(text).first().type, QtCriticalMsg);
        // Whatever the file holds now, the cache answers alike.
        QVERIFY(rawSql(QStringLiteral("DROP TRIGGER IGNORED")));
        QVERIFY(rawSql(QStringLiteral("DROP TRIGGER REWRITTEN")));
        // The storage beneath both cache and counters, used as the reference: its answers come
        // from the file and bypass what the cache remembers.
        StorageImpl *file = m_counting->storage();
        for (const qint64 id : {1, 2})
            QCOMPARE(messages()->findTextMessageByTextMessageId(id).toString(),
                     file->textMessageDao()->findTextMessageByTextMessageId(id).toString());
        for (const qint64 roomId : {5, 6}) {
            QCOMPARE(messages()->textMessageIdToLastModifiedMap(roomId).toString(),
                     file->textMessageDao()->textMessageIdToLastModifiedMap(roomId).toString());
            QCOMPARE(messages()->discussionChartByRoomId(roomId).toByteArray(),
                     file->textMessageDao()->discussionChartByRoomId(roomId).toByteArray());
            QCOMPARE(messages()->selectUserIdsWhoCreatedTextMessagesInRoom(roomId),
                     file->textMessageDao()->selectUserIdsWhoCreatedTextMessagesInRoom(roomId));
        }
        QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(5)),
                 storage_test::unreadSummaryText(file->textMessageDao()->unreadTextMessagesSummaryByUserId(5)));
    }

    void unreadOnInsert_data()
    {
        QTest::addColumn<qint64>("author");
        QTest::addColumn<bool>("readByMember");
        // The expected text gives the user, then each room with its unread message ids: "5 5:1,2"
        // is user 5 with messages 1 and 2 of room 5. A user's own message counts as unread until
        // he has a read timestamp on it, so the author makes no difference.
        QTest::addColumn<QString>("expected");
        QTest::newRow("by another, unread") << qint64(3) << false << "5 5:1,2";
        QTest::newRow("by another, read by him") << qint64(3) << true << "5 5:1";
        QTest::newRow("by him, unread") << qint64(5) << false << "5 5:1,2";
        QTest::newRow("by him, read by him") << qint64(5) << true << "5 5:1";
    }
    void unreadOnInsert()
    {
        QFETCH(qint64, author);
        QFETCH(bool, readByMember);
        QFETCH(QString, expected);
        populate();
        messages()->insertTextMessage(storage_test::makeTextMessage(1, 5, 3));
        // Loads the summary of user 5, which the inserts below must then extend in memory.
        QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(5)),
                 QStringLiteral("5 5:1"));
        counted().resetCounts();
        const TextMessage textMessage = storage_test::makeTextMessage(2, 5, author);
        messages()->insertTextMessage(readByMember ? readBy(textMessage, 5) : textMessage);
        // A user in no room of the message is not touched.
        messages()->insertTextMessage(storage_test::makeTextMessage(3, 2, author));
        QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(5)), expected);
        // The summary was adjusted by the inserts and not read again. The comparison that follows
        // asks the storage under the counters, so it would not show up here.
        QCOMPARE(counted().count("unreadTextMessagesSummaryByUserId"), 0);
        QCOMPARE(storage_test::unreadSummaryText(
                     m_counting->storage()->textMessageDao()->unreadTextMessagesSummaryByUserId(5)),
                 expected);
    }

    void unreadReadState()
    {
        populate();
        // Ids 1 to 6 go to rooms 6, 7, 5, 6, 7, 5 by 5 + id % 3, which gives the pairs 5:3,6 and
        // 6:1,4 and 7:2,5.
        for (qint64 id = 1; id <= 6; ++id)
            messages()->insertTextMessage(storage_test::makeTextMessage(id, 5 + id % 3, 3));
        QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(5)),
                 QStringLiteral("5 5:3,6 6:1,4 7:2,5"));
        QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(9)),
                 QStringLiteral("9 5:3,6 6:1,4 7:2,5"));
        counted().resetCounts();
        // Messages 1 and 4 were all that was unread in room 6, so the room leaves the summary
        // altogether instead of staying with an empty list; room 7 loses 5 and keeps 2.
        messages()->setTextMessageReadTimestampsByTextMessageIds({1, 4, 5}, 5, 1000);
        QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(5)),
                 QStringLiteral("5 5:3,6 7:2"));
        messages()->setReadTimestampsForUnreadTextMessagesInRoom(5, 5, 2000);
        QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(5)),
                 QStringLiteral("5 7:2"));
        // Another reader's state stays.
        QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(9)),
                 QStringLiteral("9 5:3,6 6:1,4 7:2,5"));
        QCOMPARE(counted().count("unreadTextMessagesSummaryByUserId"), 0);
        // Keeping the summaries in memory must end at the same result as computing them from the
        // file, for the reader and for the user who read nothing.
        for (const qint64 userId : {5, 9})
            QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(userId)),
                     storage_test::unreadSummaryText(
                         m_counting->storage()->textMessageDao()->unreadTextMessagesSummaryByUserId(userId)));
    }

    // Each write here would adjust a loaded summary, but none has been loaded. Upkeep must then
    // leave the member empty, since an entry started from a single write would lack the user's
    // older unread messages.
    void upkeepNeverLoadsAUser()
    {
        populate();
        messages()->insertTextMessage(storage_test::makeTextMessage(1, 5, 3));
        messages()->updateTextMessage(storage_test::makeTextMessage(1, 6, 3));
        messages()->insertTextMessage(storage_test::makeTextMessage(2, 5, 3));
        messages()->deleteTextMessageByTextMessageId(2);
        messages()->setTextMessageReadTimestampsByTextMessageIds({1}, 5, 1000);
        messages()->setReadTimestampsForUnreadTextMessagesInRoom(6, 9, 1000);
        m_cache->userToRoomRelationDao()->insertUserToRoomRelation(member(1, 6));
        m_cache->userToRoomRelationDao()->deleteAllUserToRoomRelationsByRoomId(7);
        QVERIFY(textMessageCacheText().contains(QStringLiteral("m_unreadTextMessagesSummaryCache.size()=0")));
        counted().resetCounts();
        // Only now is the summary read, once and whole: message 1 has moved to room 6, message 2
        // is gone, and user 3 has not read his own message.
        QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(3)),
                 QStringLiteral("3 6:1"));
        QCOMPARE(counted().count("unreadTextMessagesSummaryByUserId"), 1);
    }

    void membershipChangesWhatIsUnread()
    {
        populate();
        messages()->insertTextMessage(storage_test::makeTextMessage(1, 5, 3));
        // Nobody is in room 2 yet, so this message appears in neither summary until user 5 joins.
        messages()->insertTextMessage(storage_test::makeTextMessage(2, 2, 3));
        messages()->insertTextMessage(storage_test::makeTextMessage(3, 6, 3));
        QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(5)),
                 QStringLiteral("5 5:1 6:3"));
        QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(9)),
                 QStringLiteral("9 5:1 6:3"));
        // Joining makes messages unread that were written before: 2:2 appears though nothing was
        // inserted.
        m_cache->userToRoomRelationDao()->insertUserToRoomRelation(member(5, 2));
        QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(5)),
                 QStringLiteral("5 2:2 5:1 6:3"));
        // Leaving room 5 drops its entry for this user only; user 9 still shows 5:1 further down.
        m_cache->userToRoomRelationDao()->deleteUserToRoomRelationByUserIdAndRoomId(5, 5);
        QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(5)),
                 QStringLiteral("5 2:2 6:3"));
        // Deleting by room reaches every loaded user, so 6:3 goes from the summary of 9, who was
        // not named in the call.
        m_cache->userToRoomRelationDao()->deleteAllUserToRoomRelationsByRoomId(6);
        QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(9)),
                 QStringLiteral("9 5:1"));
        // With no room left the text is the user id and a space, an empty summary and not an
        // absent one.
        m_cache->userToRoomRelationDao()->deleteAllUserToRoomRelationsByUserId(5);
        QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(5)),
                 QStringLiteral("5 "));
        for (const qint64 userId : {5, 9})
            QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(userId)),
                     storage_test::unreadSummaryText(
                         m_counting->storage()->textMessageDao()->unreadTextMessagesSummaryByUserId(userId)));
    }

    void discussionCharts()
    {
        populate();
        messages()->insertTextMessage(storage_test::makeTextMessage(1, 5));
        messages()->insertTextMessage(storage_test::makeTextMessage(2, 6));
        messages()->insertTextMessage(storage_test::makeTextMessage(3, 7));
        // Charts are loaded for rooms 5 and 6 but not for 7, which covers both cases: charts kept
        // up by writes and a chart still to be read.
        messages()->discussionChartByRoomId(5);
        messages()->discussionChartByRoomId(6);
        counted().resetCounts();
        messages()->insertTextMessage(reply(4, 5, 1));
        QCOMPARE(messages()->discussionChartByRoomId(5).textMessageIdsInDiscussion(1).vector(), QVector<qint64> {4});
        // Moved by update from room 5 to room 6, under another parent.
        messages()->updateTextMessage(reply(4, 6, 2));
        // Message 4 was the only reply to message 1, so the discussion itself disappears from the
        // old room's chart.
        QVERIFY(!messages()->discussionChartByRoomId(5).hasDiscussion(1));
        QCOMPARE(messages()->discussionChartByRoomId(6).textMessageIdsInDiscussion(2).vector(), QVector<qint64> {4});
        QCOMPARE(counted().count("discussionChartByRoomId"), 0);
        // A room never asked is read whole, the reply included.
        messages()->insertTextMessage(reply(5, 7, 3));
        // The insert did not start a chart for the unloaded room, as it would have held only this
        // reply; the first read fetches it in one call.
        QCOMPARE(messages()->discussionChartByRoomId(7).textMessageIdsInDiscussion(3).vector(), QVector<qint64> {5});
        QCOMPARE(counted().count("discussionChartByRoomId"), 1);
        // Serialized charts are compared, so a difference anywhere in their content counts, not
        // only in the discussions looked at above.
        for (const qint64 roomId : {5, 6, 7})
            QCOMPARE(messages()->discussionChartByRoomId(roomId).toByteArray(),
                     m_counting->storage()->textMessageDao()->discussionChartByRoomId(roomId).toByteArray());
    }

    void issueCharts()
    {
        populate();
        messages()->insertTextMessage(issue(1, 5));
        messages()->issueChart(IssueFilter());
        messages()->issueChart(IssueFilter());
        QCOMPARE(counted().count("issueChart"), 1);
        m_cache->roomDao()->insertRoom(storage_test::makeRoom(10, QStringLiteral("ten")));
        messages()->issueChart(IssueFilter());
        // The same empty filter is asked for again after a room was added, and the earlier chart
        // no longer answers it.
        QCOMPARE(counted().count("issueChart"), 2);
        // The issue charts come last in the text, so endsWith is enough. Size 2 shows that the
        // earlier chart was not replaced: the new one is kept beside it under another key.
        QVERIFY(textMessageCacheText().endsWith(QStringLiteral("m_issueChartCache.size()=2")));
        // Room order makes two filters.
        messages()->issueChart(roomsFilter({5, 6}));
        messages()->issueChart(roomsFilter({6, 5}));
        QVERIFY(textMessageCacheText().endsWith(QStringLiteral("m_issueChartCache.size()=4")));
        // Regular messages leave them, issues empty them.
        messages()->insertTextMessage(storage_test::makeTextMessage(2, 5));
        // Moving a regular message to another room leaves the charts alone too, and so does
        // deleting it: the size stays at 4.
        messages()->updateTextMessage(storage_test::makeTextMessage(2, 6));
        messages()->deleteTextMessageByTextMessageId(2);
        QVERIFY(textMessageCacheText().endsWith(QStringLiteral("m_issueChartCache.size()=4")));
        // Message 1 was an issue and becomes a regular message. The new type alone would suggest
        // nothing to do; the type before the update matters as well.
        messages()->updateTextMessage(storage_test::makeTextMessage(1, 5));
        QVERIFY(textMessageCacheText().endsWith(QStringLiteral("m_issueChartCache.size()=0")));
        messages()->issueChart(roomsFilter({5, 6}));
        messages()->insertTextMessage(issue(3, 6));
        QVERIFY(textMessageCacheText().endsWith(QStringLiteral("m_issueChartCache.size()=0")));
        QCOMPARE(
            storage_test::issueChartText(messages()->issueChart(roomsFilter({5, 6}))),
            storage_test::issueChartText(m_counting->storage()->textMessageDao()->issueChart(roomsFilter({5, 6}))));
    }

    void snapshotRestoresAfterARestart()
    {
        // Loads summaries for two users and checksums and charts for two rooms; build() then saves
        // them by deleting the old cache and reads them into a new one.
        const QString filled = fillPersisted();
        build();
        // Only summaries, checksums and charts are part of the snapshot, two of each. The messages
        // and the other members start empty and are loaded again on demand.
        QCOMPARE(
            textMessageCacheText(),
            QStringLiteral("m_textMessageHash.size()=0, m_textMessageIdToLastModifiedCache.size()=0, "
                           "m_unreadTextMessagesSummaryCache.size()=2, m_textMessageSummaryChecksumCache.size()=2, "
                           "m_userIdsByRoomIdCache.size()=0, m_discussionChartCache.size()=2, "
                           "m_issueChartCache.size()=0"));
        counted().resetCounts();
        QCOMPARE(persistedText(m_cache, {3, 5}, {5, 6}), filled);
        // The restored members answered every read; no call of the text message DAO was needed.
        QCOMPARE(counted().total(), 0);
        commit();
        // The row is used up by the start that reads it.
        QCOMPARE(snapshotRows(), qint64(0));
    }

    void emptySnapshotForm()
    {
        // The sum is 3 bytes for the version, 5 in front of the payload, 15 of payload, 5 in front
        // of the checksum and 20 of SHA-1.
        QCOMPARE(m_cache->toByteArray().size(), 48);
        ArgList payload;
        payload.appendByteArray(QByteArray());
        payload.appendByteArray(QByteArray());
        payload.appendByteArray(QByteArray());
        // An empty array takes 5 bytes, a type byte and a four-byte length of zero, so three of
        // them make the 15 bytes that 0f announces below.
        QCOMPARE(payload.toByteArray(), QByteArray::fromHex("180000000018000000001800000000"));
        // Fixes the stored form byte for byte: a change of layout would make rows saved by an
        // earlier run unreadable, so it shows here first.
        const QByteArray expected = QByteArray::fromHex("040100180f000000") + payload.toByteArray()
                                    + QByteArray::fromHex("1814000000")
                                    + QCryptographicHash::hash(payload.toByteArray(), QCryptographicHash::Sha1);
        QCOMPARE(m_cache->toByteArray().toHex(), expected.toHex());
        // Saves without destroying the cache, so the same object can still be asked for its bytes
        // and to read them back.
        m_cache->saveToLocalDataItem();
        commit();
        const QVariantList data =
            storage_test::readColumn(m_path, QStringLiteral("SELECT DATA FROM LOCAL_DATA_ITEM WHERE DATA_TYPE = 2"));
        QCOMPARE(data.size(), 1);
        QCOMPARE(data.first().toByteArray().toHex(), expected.toHex());
        QVERIFY(m_cache->fromByteArray(expected));
    }

    void lastOfTwoRowsIsReadAndBothGo()
    {
        const QString filled = fillPersisted();
        // Taken before the delete, while the cache still holds what fillPersisted() loaded.
        const QByteArray good = m_cache->toByteArray();
        delete m_cache;
        m_cache = nullptr;
        // Rows written after the save, without the save of a cache.
        auto *storage = new StorageImpl;
        QVERIFY(storage->init(m_path));
        // Removes the row that the deleted cache has just saved, so that exactly the two rows
        // below remain.
        storage->localDataItemDao()->deleteLocalDataItemsByDataType(LocalDataItemDataType::StorageCache);
        // The row with id 4 is unreadable and the one with id 9 is good, so which of them was read
        // shows in the result.
        for (const qint64 id : {4, 9})
            storage->localDataItemDao()->insertLocalDataItem(
                LocalDataItem(id, LocalDataItemDataType::StorageCache, id == 9 ? good : QByteArray("bad")));
        test_support::LogCapture log;
        // The same storage goes on to the new cache instead of a build(), so the rows need not be
        // committed for the cache to find them.
        m_counting = new storage_test::CountingStorage(storage);
        m_cache = new StorageCacheImpl(m_counting, nullptr);
        // The bad row was not even tried: reading it would have logged this text.
        QCOMPARE(log.matching(QString::fromLatin1(DeserializeText)).size(), 0);
        QCOMPARE(persistedText(m_cache, {3, 5}, {5, 6}), filled);
        commit();
        QCOMPARE(snapshotRows(), qint64(0));
    }

    void damagedSnapshotsStartEmpty_data()
    {
        // The number picks the branch in the test body, and each is built to be stopped at a
        // different point: checksum, version, argument count, and the content of a chart.
        QTest::addColumn<int>("damage");
        QTest::addColumn<QString>("line");
        QTest::newRow("payload byte flipped") << 0 << "Checksum mismatch";
        QTest::newRow("version 2") << 1 << "Wrong serialization version: 2 ,  1 expected";
        QTest::newRow("checksum missing") << 2 << "Cannot read QByteArray by index 2";
        QTest::newRow("chart that does not parse") << 3 << "Can't deserialize DiscussionChart of room 5";
    }
    void damagedSnapshotsStartEmpty()
    {
        QFETCH(int, damage);
        QFETCH(QString, line);
        fillPersisted();
        QByteArray bytes = m_cache->toByteArray();
        if (damage == 0) {
            // The last 25 bytes are the checksum and what precedes it, so the byte 30 from the end
            // lies inside the payload. The outer lengths stay intact, and only the checksum can
            // notice the change.
            bytes[bytes.size() - 30] = char(bytes.at(bytes.size() - 30) ^ 0x40);
        } else if (damage == 1) {
            // Byte 0 is the type of the first argument and byte 1 the low byte of the version, so
            // 1 becomes 2.
            bytes[1] = 2;
        } else if (damage == 2) {
            // 5 leading bytes and 20 of SHA-1 are the whole third argument. Arguments count from
            // 0, hence index 2 in the expected line.
            bytes.chop(25);
        } else {
            // The charts replaced by one of room 5 that does not read.
            ArgReader reader(bytes);
            // Arguments are read strictly in order, so the version has to be taken off before the
            // payload can be reached.
            reader.readInt16();
            ArgReader payload(reader.readByteArray());
            // The first part is kept as it was, so this snapshot is good up to the charts.
            const QByteArray unread = payload.readByteArray();
            ArgList charts;
            charts.appendInt64(5);
            charts.appendByteArray(QByteArray("no chart"));
            ArgList newPayload;
            newPayload.appendByteArray(unread);
            newPayload.appendByteArray(charts.toByteArray());
            newPayload.appendByteArray(QByteArray());
            ArgList snapshot;
            snapshot.appendInt16(1);
            snapshot.appendByteArray(newPayload.toByteArray());
            // The checksum is computed over the changed payload; with the old one the snapshot
            // would be refused as a mismatch and the chart never parsed.
            snapshot.appendByteArray(QCryptographicHash::hash(newPayload.toByteArray(), QCryptographicHash::Sha1));
            bytes = snapshot.toByteArray();
        }
        // The cache saves a good row as it goes. It must be gone before the damaged one is put in
        // its place, or the save would add the good row after it.
        delete m_cache;
        m_cache = nullptr;
        {
            // The block ends this storage, and with it its connection, before build() opens the
            // same file under the same connection name.
            StorageImpl storage;
            QVERIFY(storage.init(m_path));
            storage.localDataItemDao()->deleteLocalDataItemsByDataType(LocalDataItemDataType::StorageCache);
            storage.localDataItemDao()->insertLocalDataItem(LocalDataItem(
                storage.localDataItemDao()->nextLocalDataItemId(), LocalDataItemDataType::StorageCache, bytes));
        }
        // Must be in place before build(), since the snapshot is read while the cache is
        // constructed.
        test_support::LogCapture log;
        build();
        QCOMPARE(log.matching(QString::fromLatin1(DeserializeText)).size(), 1);
        QCOMPARE(log.matching(line).size(), 1);
        QCOMPARE(log.matching(line).first().type, QtCriticalMsg);
        // In the chart case the unread part was readable, yet nothing of it is kept: a snapshot is
        // taken whole or not at all.
        QVERIFY2(textMessageCacheText().contains(QStringLiteral("m_unreadTextMessagesSummaryCache.size()=0, "
                                                                "m_textMessageSummaryChecksumCache.size()=0")),
                 qPrintable(textMessageCacheText()));
        QVERIFY(textMessageCacheText().contains(QStringLiteral("m_discussionChartCache.size()=0")));
        commit();
        // The row goes even when it could not be read, so the next start does not meet it again.
        QCOMPARE(snapshotRows(), qint64(0));
    }

    void aStaleOrUnsavedSnapshotLeavesNoRow_data()
    {
        QTest::addColumn<bool>("writeAfterSave");
        QTest::newRow("a write after the save") << true;
        QTest::newRow("a run that never saved") << false;
    }
    void aStaleOrUnsavedSnapshotLeavesNoRow()
    {
        QFETCH(bool, writeAfterSave);
        fillPersisted();
        // Deleting the old cache saves a row and the new one takes it, so the test begins with a
        // snapshot that has already been used.
        buildOverStorageImpl();
        // A started run has taken the row: killed now, it leaves none.
        commit();
        QCOMPARE(snapshotRows(), qint64(0));
        if (writeAfterSave) {
            m_cache->saveToLocalDataItem();
            commit();
            // An explicit save leaves a row while the run goes on, and it is valid only until the
            // next write.
            QCOMPARE(snapshotRows(), qint64(1));
            // Handing out an id counts as a write, although no user is inserted; it removes the
            // row just saved.
            m_cache->userDao()->nextUserId();
            commit();
        }
        QCOMPARE(snapshotRows(), qint64(0));
    }

    void aLostTurnClearsTheCache()
    {
        buildOverStorageImpl();
        populate();
        // Closes the transaction with users, rooms and relations, so that the one lost below
        // contains only the message.
        commit();
        messages()->insertTextMessage(storage_test::makeTextMessage(1, 5, 3));
        // Read within the open transaction, the cache now holds a summary that rests on a message
        // not yet committed.
        QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(5)),
                 QStringLiteral("5 5:1"));
        {
            // A reader's lock from another connection keeps SQLite from completing the commit
            // while this block lasts.
            storage_test::HeldLock lock(m_path, QStringLiteral("reader"), storage_test::HeldLock::Read);
            QVERIFY(lock.isLocked());
            test_support::LogCapture log;
            // Called directly and not by way of the event loop, so that the commit happens while
            // the lock is held; false means that the writes of the turn are lost.
            QVERIFY(!m_storageImpl->commitPendingTransaction());
        }
        // Had the summary been kept, the cache would go on naming message 1, which the file does
        // not contain.
        QVERIFY(textMessageCacheText().contains(QStringLiteral("m_unreadTextMessagesSummaryCache.size()=0")));
        QCOMPARE(storage_test::unreadSummaryText(messages()->unreadTextMessagesSummaryByUserId(5)),
                 QStringLiteral("5 "));
        // Both the summary and the message are read afresh: the members' rooms are still there
        // from the earlier commit, but the message is not.
        QVERIFY(messages()->findTextMessageByTextMessageId(1).isNull());
    }
};

TOLVAR_TEST_CLASS(StorageCacheTest)
#include "tst_storage_cache.moc"
