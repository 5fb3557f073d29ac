/*
 * Drives the attachment cache and its parts over DAOs that count their calls, so that a test can
 * tell an answer kept in memory from one fetched again. Each test gets a freshly opened storage
 * with users, rooms and 60 messages, a counting DAO over the storage's attachment DAO, and a cache
 * over that counting DAO. Expected values come from the storage's own DAO, which goes around the
 * counters and leaves the counts as they were. The tests write, read and then compare three
 * things: the answer, the number of DAO calls, and the sizes the cache prints in its text.
 */
#include "counting_daos.h"
#include "storage/storage_cache/src/impl/attachment_cache.h"
#include "storage/storage_cache/src/impl/entity_id_to_last_modified_cache.h"
#include "storage/storage_cache/src/impl/entity_lru_hash.h"
#include "storage/storage_cache/src/impl/summary_checksum_cache.h"
#include "storage/storage_cache/src/impl/text_message_hash.h"
#include "storage_testing/storage_test_util.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace storage_cache_impl;
using storage_test::makeAttachment;
using storage_test::makeTextMessage;

namespace {

// Joins the ids in the order given, without sorting, so an expected text such as "1,3" checks the
// order of the answer as well as its contents. An empty list gives an empty text.
QString ids(const QVector<qint64> &values)
{
    QStringList texts;
    for (const qint64 value : values)
        texts << QString::number(value);
    return texts.join(QLatin1Char(','));
}

QString ids(const AttachmentList &attachments)
{
    return ids(attachments.attachmentIds());
}

QString ids(const TextMessageList &messages)
{
    return ids(messages.textMessageIds());
}

QString ids(const EntityIdToLastModifiedMap &map)
{
    return ids(map.keys().toVector());
}

// Whether the operation threw a StorageException.
bool throws(const std::function<void()> &operation)
{
    // Only a StorageException counts as the expected failure. An exception of another type passes
    // through and fails the test instead of being taken for a refusal.
    try {
        operation();
    } catch (const StorageException &) {
        return true;
    }
    return false;
}

// The text of a cache that holds nothing. It names the sizes of all four containers, so one
// comparison with toString() shows that none of them kept an entry. A change to the wording of
// toString() has to be repeated here.
const QString EmptyAttachmentCache = QStringLiteral(
    "AttachmentCache[m_attachmentHash=AttachmentHash[m_hash.size()=0, m_textMessageIdToAttachmentIdsMap.size()=0], "
    "m_attachmentIdToLastModifiedCache.size()=0, m_attachmentSummaryChecksumCache.size()=0]");

} // namespace

// The LRU hash, the text message hash, the per-room id maps, the summary
// checksums and the attachment cache made of them, over counting DAOs in front
// of a real storage.
class AttachmentCacheTest : public QObject {
    Q_OBJECT

    storage_test::StorageFile m_file;
    // The cache keeps working through this DAO by raw pointer, so the DAO is declared first and,
    // by the reverse order of member destruction, outlives the cache.
    std::unique_ptr<storage_test::CountingAttachmentDao> m_dao;
    std::unique_ptr<AttachmentCache> m_cache;

    StorageImpl *storage() const { return m_file.storage(); }
    // The storage's DAO without counters. Tests use it for expected values, and to write rows the
    // cache is not told about.
    AttachmentDao *plain() const { return storage()->attachmentDao(); }

private slots:
    void init()
    {
        QVERIFY(m_file.open());
        storage_test::addUsersAndRooms(storage(), 6);
        // Message m lies in room (m - 1) / 10 + 1: 1-10 in room 1, 11-20 in room 2 ...
        for (qint64 id = 1; id <= 60; ++id)
            storage()->textMessageDao()->insertTextMessage(makeTextMessage(id, (id - 1) / 10 + 1));
        // New objects for each test function, so call counts start at zero and nothing cached in
        // one test can answer in the next.
        m_dao.reset(new storage_test::CountingAttachmentDao(plain()));
        m_cache.reset(new AttachmentCache(m_dao.get()));
    }
    void cleanup()
    {
        // Torn down from the outside in: the cache refers to the counting DAO, which refers to a
        // DAO of the storage that is closed last.
        m_cache.reset();
        m_dao.reset();
        m_file.close();
    }

    void lruHashEvictsTheLeastRecentlyUsed_data()
    {
        // The hash is filled with ids 1 to 1024 and then given 1025. Without a read, id 1 is the
        // oldest and goes; if id 1 is read first it becomes the most recent, and id 2 is the
        // oldest.
        QTest::addColumn<bool>("readFirst");
        QTest::addColumn<qint64>("evicted");
        QTest::newRow("no reads") << false << qint64(1);
        QTest::newRow("id 1 read before id 1025") << true << qint64(2);
    }
    void lruHashEvictsTheLeastRecentlyUsed()
    {
        QFETCH(bool, readFirst);
        QFETCH(qint64, evicted);
        EntityLruHash<Attachment> hash;
        QCOMPARE(hash.maxSize(), 1024);
        // Fills the hash exactly to its default limit, so nothing is evicted yet and the next new
        // id has to push one entry out.
        for (qint64 id = 1; id <= 1024; ++id)
            hash.insert(id, makeAttachment(id, 1, 1));
        // A read through value() counts as a use and moves the entry to the recent end. That is
        // the only difference between the two data rows.
        if (readFirst)
            QCOMPARE(hash.value(1).toString(), makeAttachment(1, 1, 1).toString());
        hash.insert(1025, makeAttachment(1025, 1, 1));
        QCOMPARE(hash.size(), 1024);
        QVERIFY(!hash.contains(evicted));
        // Looks at all 1025 ids, so the test also fails if the insert evicts more than the one
        // expected entry or turns away the new one.
        for (qint64 id = 1; id <= 1025; ++id)
            QVERIFY(id == evicted || hash.contains(id));
    }

    void lruHashReplacesAndIgnoresAbsentIds()
    {
        EntityLruHash<Attachment> hash(3);
        // The order of use is now 1, 2, 3, with 1 the oldest. Re-inserting 1 makes it 2, 3, 1,
        // which is why inserting 4 further down evicts 2 and not 1.
        hash.insert(1, makeAttachment(1, 1, 1));
        hash.insert(2, makeAttachment(2, 1, 1));
        hash.insert(3, makeAttachment(3, 1, 1));
        // A re-insert replaces the value, refreshes the entry, keeps the size.
        hash.insert(1, makeAttachment(1, 2, 2));
        QCOMPARE(hash.size(), 3);
        // A miss gives a null value and must not create an entry for the asked id; the size after
        // it is checked for that.
        QVERIFY(hash.value(9).isNull());
        QCOMPARE(hash.size(), 3);
        hash.insert(4, makeAttachment(4, 1, 1));
        QVERIFY(!hash.contains(2));
        QCOMPARE(hash.value(1).toString(), makeAttachment(1, 2, 2).toString());
        // The second removal finds nothing and must do no harm. Of 3, 1 and 4 only 3 and 4 are
        // left, hence the size of 2.
        hash.remove(1);
        hash.remove(1);
        QCOMPARE(hash.size(), 2);
        hash.clear();
        QCOMPARE(hash.size(), 0);
    }

    void textMessageHashFetchesMissingMessagesOneByOne()
    {
        storage_test::CountingTextMessageDao dao(storage()->textMessageDao());
        TextMessageHash hash(&dao);
        // An absent message is not remembered: two finds of id 99 cost two DAO calls and leave the
        // hash empty. A message inserted later under that id can therefore be found.
        QVERIFY(hash.findTextMessageByTextMessageId(99).isNull());
        QVERIFY(hash.findTextMessageByTextMessageId(99).isNull());
        QCOMPARE(dao.count(QStringLiteral("findTextMessageByTextMessageId")), 2);
        QCOMPARE(hash.size(), 0);

        // The answer is in ascending order, holds the repeated 9 once and leaves out the absent
        // 99. The fetches are for 3, 9 and 99, which takes the count from 2 to 5; the next call
        // for 9 and 3 is answered from memory.
        QCOMPARE(ids(hash.selectTextMessagesByTextMessageIds({9, 3, 9, 99})), QStringLiteral("3,9"));
        QCOMPARE(hash.selectTextMessagesByTextMessageIds({9, 3}).at(1).toString(), makeTextMessage(9, 1).toString());
        QCOMPARE(dao.count(QStringLiteral("selectTextMessagesByTextMessageIds")), 0);
        QCOMPARE(dao.count(QStringLiteral("findTextMessageByTextMessageId")), 5);
        QCOMPARE(hash.size(), 2);

        // A removed message has to be fetched again: 9 brings the count to 6. The two-argument
        // form drops both of its messages, and 4, which was never held, is no obstacle; fetching 3
        // again makes it 7.
        hash.remove(makeTextMessage(9, 1));
        hash.findTextMessageByTextMessageId(9);
        hash.remove(makeTextMessage(4, 1), makeTextMessage(3, 1));
        hash.findTextMessageByTextMessageId(3);
        QCOMPARE(dao.count(QStringLiteral("findTextMessageByTextMessageId")), 7);
        hash.clear();
        QCOMPARE(hash.size(), 0);
        QCOMPARE(TextMessageHash::MaxSize, 10240);

        // A failed find keeps nothing; the next one asks again.
        dao.failNext(QStringLiteral("findTextMessageByTextMessageId"));
        QVERIFY(throws([&hash]() { hash.findTextMessageByTextMessageId(3); }));
        QCOMPARE(hash.size(), 0);
        QCOMPARE(hash.findTextMessageByTextMessageId(3).toString(), makeTextMessage(3, 1).toString());
        QCOMPARE(hash.size(), 1);
    }

    void idMapsFollowWritesOfLoadedRoomsOnly()
    {
        EntityIdToLastModifiedCache<Attachment> maps(m_dao.get());
        // A room never asked is left alone; its first request reads it whole.
        plain()->insertAttachment(makeAttachment(1, 41, 5));
        // The notice arrives before room 5 has been loaded. Starting a map from this one row would
        // make it look complete although the room may hold more, so the size has to stay 0.
        maps.onInserted(makeAttachment(1, 41, 5));
        QCOMPARE(maps.size(), 0);
        QCOMPARE(ids(maps.map(5)), QStringLiteral("1"));
        // A room without attachments gets a map too. Rooms 5 and 6 thus cost one DAO call each,
        // and the count of 2 must hold for the rest of the test.
        QCOMPARE(maps.map(6).size(), 0);
        QCOMPARE(m_dao->count(QStringLiteral("attachmentIdToLastModifiedMap")), 2);

        // Moved from room 5 to room 6: leaves the one map, enters the other.
        const Attachment moved = makeAttachment(1, 51, 6, 777);
        plain()->updateAttachment(moved);
        // The first argument is the attachment as written, the second as it was before. The old
        // one is needed to find the map of room 5, which the new one no longer names.
        maps.onUpdated(moved, makeAttachment(1, 41, 5));
        QCOMPARE(maps.map(5).size(), 0);
        QCOMPARE(maps.map(6).toString(), EntityIdToLastModifiedMap(QMap<qint64, qint64> {{1, 777}}).toString());
        // The row is still in the storage at this point. An empty map for room 6 therefore shows
        // that the notice alone changed the map and that it was not read again.
        maps.onDeleted(moved);
        QCOMPARE(maps.map(6).size(), 0);
        QCOMPARE(m_dao->count(QStringLiteral("attachmentIdToLastModifiedMap")), 2);
        maps.clear();
        QCOMPARE(maps.size(), 0);
    }

    void idMapRangesAreCutFromTheWholeRoom()
    {
        // Message 21 lies in room 3, which gets the ids 5, 10, 15, 20 and 25. Both ends of a range
        // are inclusive, so 10 to 20 gives three ids, and a range whose start lies above its end
        // gives none.
        for (qint64 id = 5; id <= 25; id += 5)
            m_cache->insertAttachment(makeAttachment(id, 21, 3));
        QCOMPARE(ids(m_cache->attachmentIdToLastModifiedMap(3, EntityIdRange(10, 20))), QStringLiteral("10,15,20"));
        QCOMPARE(m_cache->attachmentIdToLastModifiedMap(3, EntityIdRange(20, 10)).size(), 0);
        QCOMPARE(m_cache->attachmentIdToLastModifiedMap(3, EntityIdRange(10, 20)).toString(),
                 plain()->attachmentIdToLastModifiedMap(3, EntityIdRange(10, 20)).toString());
        QCOMPARE(m_cache->attachmentIdToLastModifiedMap(4, EntityIdRange(1, 100)).size(), 0);
        // One whole-room read for room 3 and one for room 4, however many ranges were asked. The
        // DAO's own range query must stay unused, since its partial answer could not serve later
        // ranges.
        QCOMPARE(m_dao->count(QStringLiteral("attachmentIdToLastModifiedMap")), 2);
        QCOMPARE(m_dao->count(QStringLiteral("attachmentIdToLastModifiedMap(range)")), 0);
    }

    void checksumsAreKeptPerRoomAndPageSize()
    {
        // Odd ids go to message 11 in room 2 and even ids to message 1 in room 1, so room 1 holds
        // 2, 4 and 6 and room 2 holds 1, 3, 5 and 7.
        for (qint64 id = 1; id <= 7; ++id)
            plain()->insertAttachment(makeAttachment(id, 1 + (id % 2) * 10, 1 + id % 2));
        SummaryChecksumCache<Attachment> checksums(m_dao.get());
        // Working out a checksum reads the room's id map through the counting DAO, so the number
        // of those reads is the number of checksums computed. The comparisons through plain() do
        // not add to it.
        const auto computations = [this]() { return m_dao->count(QStringLiteral("attachmentIdToLastModifiedMap")); };

        QCOMPARE(checksums.summaryChecksum(1, 100), plain()->attachmentSummaryChecksumByRoomId(1, 100));
        QCOMPARE(checksums.summaryChecksum(1, 100), plain()->attachmentSummaryChecksumByRoomId(1, 100));
        QCOMPARE(computations(), 1);
        // A second page size for room 1 is computed without pushing out the first, which is then
        // answered from memory. With room 2 that makes three computations, while size() gives 2
        // because it counts rooms, not checksums.
        QCOMPARE(checksums.summaryChecksum(1, 2), plain()->attachmentSummaryChecksumByRoomId(1, 2));
        QCOMPARE(checksums.summaryChecksum(1, 100), plain()->attachmentSummaryChecksumByRoomId(1, 100));
        QCOMPARE(checksums.summaryChecksum(2, 2), plain()->attachmentSummaryChecksumByRoomId(2, 2));
        QCOMPARE(computations(), 3);
        QCOMPARE(checksums.size(), 2);
        // The same three attachments give different checksums for page sizes 2 and 100, so a
        // checksum must not be returned for a page size other than the one asked.
        QVERIFY(checksums.summaryChecksum(1, 2) != checksums.summaryChecksum(1, 100));

        // An update within room 1 drops it once; room 2 keeps its checksums.
        checksums.dropRooms(makeAttachment(1, 1, 1), makeAttachment(1, 1, 1));
        QCOMPARE(checksums.size(), 1);
        checksums.summaryChecksum(2, 2);
        QCOMPARE(computations(), 3);
        checksums.clear();
        QCOMPARE(checksums.size(), 0);
    }

    void aRoomKeepsAtMostEightPageSizes()
    {
        plain()->insertAttachment(makeAttachment(1, 1, 1));
        SummaryChecksumCache<Attachment> checksums(m_dao.get());
        const auto computations = [this]() { return m_dao->count(QStringLiteral("attachmentIdToLastModifiedMap")); };
        // Exactly as many sizes as a room may keep, with zero, negative values and both ends of
        // int among them. None may be refused or treated as another; each must give what the
        // storage's DAO gives. The smallest int is written as a subtraction because 2147483648
        // does not fit an int.
        const QVector<int> pageSizes {0, -1, 1, 2, 3, 1000, 2147483647, -2147483647 - 1};
        QCOMPARE(pageSizes.size(), SummaryChecksumCache<Attachment>::MaxPageSizesPerRoom);
        for (const int pageSize : pageSizes)
            QCOMPARE(checksums.summaryChecksum(1, pageSize), plain()->attachmentSummaryChecksumByRoomId(1, pageSize));
        QCOMPARE(computations(), 8);
        // Page size 0 asked again is the most recent; the ninth drops -1.
        checksums.summaryChecksum(1, 0);
        QCOMPARE(checksums.summaryChecksum(1, 77), plain()->attachmentSummaryChecksumByRoomId(1, 77));
        QCOMPARE(computations(), 9);
        // Sizes 0 and 1 are still held, so the count stays at 9. Only -1, the oldest when 77 came
        // in, has to be computed again and brings it to 10.
        checksums.summaryChecksum(1, 0);
        checksums.summaryChecksum(1, 1);
        QCOMPARE(computations(), 9);
        QCOMPARE(checksums.summaryChecksum(1, -1), plain()->attachmentSummaryChecksumByRoomId(1, -1));
        QCOMPARE(computations(), 10);
    }

    void findsAndListsComeFromMemory()
    {
        plain()->insertAttachment(makeAttachment(3, 7, 1));
        plain()->insertAttachment(makeAttachment(1, 7, 1));
        plain()->insertAttachment(makeAttachment(2, 8, 1));

        QCOMPARE(m_cache->findAttachmentByAttachmentId(2).toString(), makeAttachment(2, 8, 1).toString());
        QCOMPARE(m_cache->findAttachmentByAttachmentId(2).toString(), makeAttachment(2, 8, 1).toString());
        QCOMPARE(m_dao->count(QStringLiteral("findAttachmentByAttachmentId")), 1);
        // As with messages, an absent attachment is not remembered: both finds of id 9 reach the
        // DAO and the count goes from 1 to 3.
        QVERIFY(m_cache->findAttachmentByAttachmentId(9).isNull());
        QVERIFY(m_cache->findAttachmentByAttachmentId(9).isNull());
        QCOMPARE(m_dao->count(QStringLiteral("findAttachmentByAttachmentId")), 3);

        // The DAO's list first, then from the index in ascending id order.
        QCOMPARE(ids(m_cache->selectAttachmentsByTextMessageId(7)), ids(plain()->selectAttachmentsByTextMessageId(7)));
        QCOMPARE(ids(m_cache->selectAttachmentsByTextMessageId(7)), QStringLiteral("1,3"));
        QCOMPARE(m_dao->count(QStringLiteral("selectAttachmentsByTextMessageId")), 1);
        // Id 2 was kept by the find above and id 3 by the list of message 7, so of these ids only
        // the absent 9 reaches the DAO, one call more. The DAO's own list query is not used.
        QCOMPARE(ids(m_cache->selectAttachmentsByAttachmentIds({3, 9, 2, 3})), QStringLiteral("2,3"));
        QCOMPARE(m_dao->count(QStringLiteral("findAttachmentByAttachmentId")), 4);
        QCOMPARE(m_dao->count(QStringLiteral("selectAttachmentsByAttachmentIds")), 0);

        // An insert of message 7 drops its index entry and is seen next time.
        m_cache->insertAttachment(makeAttachment(4, 7, 1));
        QCOMPARE(ids(m_cache->selectAttachmentsByTextMessageId(7)), QStringLiteral("1,3,4"));
        QCOMPARE(m_dao->count(QStringLiteral("selectAttachmentsByTextMessageId")), 2);
        QCOMPARE(m_cache->attachmentCount(), qint64(4));
        QCOMPARE(m_cache->attachmentIdsByUserId(1).size(), 4);
    }

    void aMovedAttachmentLeavesBothRooms()
    {
        m_cache->insertAttachment(makeAttachment(1, 1, 1));
        m_cache->insertAttachment(makeAttachment(2, 11, 2));
        // Loads the id maps of both rooms. These are the only two map reads in the whole test: the
        // checksums here and after the move are computed from the kept maps.
        QCOMPARE(ids(m_cache->attachmentIdToLastModifiedMap(1)), QStringLiteral("1"));
        QCOMPARE(ids(m_cache->attachmentIdToLastModifiedMap(2)), QStringLiteral("2"));
        m_cache->attachmentSummaryChecksumByRoomId(1, 10);
        m_cache->attachmentSummaryChecksumByRoomId(2, 10);
        m_cache->selectAttachmentsByTextMessageId(1);
        // Message 12 has no attachments yet. If this empty answer survived the move, the
        // attachment would stay invisible under its new message.
        m_cache->selectAttachmentsByTextMessageId(12);
        QVERIFY(m_cache->toString().contains(QStringLiteral("m_attachmentSummaryChecksumCache.size()=2")));

        const Attachment moved = makeAttachment(1, 12, 2, 999);
        m_cache->updateAttachment(moved);
        // The move drops the held attachment, the message index and the checksums of both rooms,
        // but keeps both id maps. They are corrected in place, which the next lines show by
        // finding id 1 gone from room 1 and present in room 2 with its new time.
        QCOMPARE(
            m_cache->toString(),
            QStringLiteral("AttachmentCache[m_attachmentHash=AttachmentHash[m_hash.size()=0, "
                           "m_textMessageIdToAttachmentIdsMap.size()=0], m_attachmentIdToLastModifiedCache.size()=2, "
                           "m_attachmentSummaryChecksumCache.size()=0]"));
        QCOMPARE(m_cache->attachmentIdToLastModifiedMap(1).size(), 0);
        QCOMPARE(m_cache->attachmentIdToLastModifiedMap(2).value(1), qint64(999));
        for (const qint64 room : {1, 2})
            QCOMPARE(m_cache->attachmentSummaryChecksumByRoomId(room, 10),
                     plain()->attachmentSummaryChecksumByRoomId(room, 10));
        QCOMPARE(ids(m_cache->selectAttachmentsByTextMessageId(12)), QStringLiteral("1"));
        QCOMPARE(m_cache->findAttachmentByAttachmentId(1).toString(), moved.toString());
        QCOMPARE(m_dao->count(QStringLiteral("attachmentIdToLastModifiedMap")), 2);
    }

    void anUpdateOfAMissingAttachmentIsRefused()
    {
        m_cache->insertAttachment(makeAttachment(1, 1, 1));
        m_cache->attachmentSummaryChecksumByRoomId(1, 5);
        m_cache->findAttachmentByAttachmentId(1);
        // The state before the refused update, with an id map, a checksum and an attachment held.
        // The refusal must leave all of it as it was.
        const QString before = m_cache->toString();
        test_support::LogCapture log;
        QVERIFY(throws([this]() { m_cache->updateAttachment(makeAttachment(5, 1, 1)); }));
        QCOMPARE(log.matching(QStringLiteral("Attachment not found by attachmentId 5")).size(), 1);
        QCOMPARE(log.matching(QStringLiteral("Attachment not found by attachmentId")).first().type, QtCriticalMsg);
        // The cache finds out that the attachment is missing before it writes, so the DAO's update
        // is never called.
        QCOMPARE(m_dao->count(QStringLiteral("updateAttachment")), 0);
        QCOMPARE(m_cache->toString(), before);
        QVERIFY(plain()->findAttachmentByAttachmentId(5).isNull());
        // That the call throws is settled above; this repeat is there to get at the exception's
        // message.
        try {
            m_cache->updateAttachment(makeAttachment(5, 1, 1));
        } catch (const StorageException &exception) {
            QCOMPARE(exception.message(), QStringLiteral("Attachment not found by attachmentId 5"));
        }
    }

    void deletesDropWhatTheyTouch()
    {
        m_cache->insertAttachment(makeAttachment(1, 1, 1));
        m_cache->insertAttachment(makeAttachment(2, 11, 2));
        // An id the database does not hold: looked up, not deleted.
        m_cache->deleteAttachmentByAttachmentId(9);
        QCOMPARE(m_dao->count(QStringLiteral("findAttachmentByAttachmentId")), 1);
        QCOMPARE(m_dao->count(QStringLiteral("deleteAttachmentByAttachmentId")), 0);

        // Gives both rooms a checksum. Deleting attachment 1 may drop only that of room 1, so one
        // of the two has to remain.
        m_cache->attachmentSummaryChecksumByRoomId(1, 5);
        m_cache->attachmentSummaryChecksumByRoomId(2, 5);
        m_cache->deleteAttachmentByAttachmentId(1);
        QCOMPARE(m_dao->count(QStringLiteral("deleteAttachmentByAttachmentId")), 1);
        QVERIFY(m_cache->toString().contains(QStringLiteral("m_attachmentSummaryChecksumCache.size()=1")));
        QCOMPARE(m_cache->attachmentIdToLastModifiedMap(1).size(), 0);
        QVERIFY(m_cache->findAttachmentByAttachmentId(1).isNull());

        // The bulk deletes drop everything.
        for (const auto &bulkDelete :
             QVector<std::function<void()>> {[this]() { m_cache->deleteAttachmentsByRoomId(2); },
                                             [this]() { m_cache->deleteAttachmentsByTextMessageId(11); },
                                             [this]() { m_cache->deleteAttachmentsByUserId(1); }}) {
            // Refills the cache before each bulk delete. The first one already removes the last
            // attachment, but a checksum asked for an empty room is kept as well, so the later
            // ones still have something to drop and must do so even when no row is deleted.
            m_cache->selectAttachmentsByTextMessageId(11);
            m_cache->attachmentSummaryChecksumByRoomId(2, 5);
            QVERIFY(m_cache->toString() != EmptyAttachmentCache);
            bulkDelete();
            QCOMPARE(m_cache->toString(), EmptyAttachmentCache);
        }
        QCOMPARE(plain()->attachmentCount(), qint64(0));
        m_cache->insertAttachment(makeAttachment(3, 1, 1));
        m_cache->findAttachmentByAttachmentId(3);
        m_cache->clear();
        QCOMPARE(m_cache->toString(), EmptyAttachmentCache);
    }

    // One transient failure of a reading query keeps nothing: the operation
    // throws and the next call asks again and answers right.
    void aFailedFillKeepsNothing()
    {
        plain()->insertAttachment(makeAttachment(1, 1, 1));
        // The fill is the DAO method that is made to fail; the read is the cache call that depends
        // on it. The id map and the checksum share one method, as a checksum is computed from the
        // room's map.
        struct Case {
            const char *name;
            const char *fill;
            std::function<QString()> read;
        };
        const QVector<Case> cases {
            {"find", "findAttachmentByAttachmentId",
             [this]() { return m_cache->findAttachmentByAttachmentId(1).toString(); }},
            {"by text message", "selectAttachmentsByTextMessageId",
             [this]() { return ids(m_cache->selectAttachmentsByTextMessageId(1)); }},
            {"id map", "attachmentIdToLastModifiedMap",
             [this]() { return ids(m_cache->attachmentIdToLastModifiedMap(1)); }},
            {"checksum", "attachmentIdToLastModifiedMap",
             [this]() { return QString::fromLatin1(m_cache->attachmentSummaryChecksumByRoomId(1, 3).toHex()); }},
        };
        for (const Case &c : cases) {
            // Every case starts from an empty cache and zero counts. Something left by the case
            // before could answer the read from memory, and the prepared failure would never be
            // reached.
            m_cache->clear();
            m_dao->resetCounts();
            m_dao->failNext(QLatin1String(c.fill));
            QVERIFY2(throws([&c]() { c.read(); }), c.name);
            QVERIFY2(m_cache->toString() == EmptyAttachmentCache, c.name);
            const QString answer = c.read();
            // Two calls: the one that failed and the one that was repeated. A count of 1 would
            // mean that the failure had been kept as an answer.
            QVERIFY2(m_dao->count(QLatin1String(c.fill)) == 2, c.name);
            QVERIFY2(!answer.isEmpty() && !answer.contains(QStringLiteral("Null")), c.name);
        }
        QCOMPARE(m_cache->attachmentSummaryChecksumByRoomId(1, 3), plain()->attachmentSummaryChecksumByRoomId(1, 3));
    }
};

TOLVAR_TEST_CLASS(AttachmentCacheTest)
#include "tst_attachment_cache.moc"
