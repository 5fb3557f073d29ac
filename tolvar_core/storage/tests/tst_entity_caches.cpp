/*
 * Exercises the storage caches over real tables and judges them mainly by how often they reach the
 * DAO below. Before a test, a fresh storage is opened, counting wrappers are put around its DAOs,
 * and the caches are built on the wrappers. A call through a cache is counted when it reaches the
 * wrapper, while a call through storage() passes by both cache and counter, so tests use it to
 * seed rows or to read what the table really holds. Such seeding has to come before the cache
 * first reads that data. The caches' toString() texts show whether entries are held, so changing
 * those texts breaks tests here.
 */
#include "counting_daos.h"
#include "persistent_data_entities/local_data_item.h"
#include "persistent_data_entities/user_picture.h"
#include "storage/storage_cache/src/impl/attachment_task_caches.h"
#include "storage/storage_cache/src/impl/local_data_item_cache.h"
#include "storage/storage_cache/src/impl/room_cache.h"
#include "storage/storage_cache/src/impl/server_property_cache.h"
#include "storage/storage_cache/src/impl/user_cache.h"
#include "storage/storage_cache/src/impl/user_picture_cache.h"
#include "storage/storage_cache/src/impl/user_to_room_relation_cache.h"
#include "storage_testing/storage_test_util.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace storage_cache_impl;
using storage_test::makeRoom;
using storage_test::makeUser;

namespace {

// The update case of the membership test passes true for the flag, so its write differs from the
// stored row without changing the ids.
UserToRoomRelation relation(qint64 userId, qint64 roomId, bool isModerator = false)
{
    UserToRoomRelationProperties properties;
    properties.setIsModerator(isModerator);
    return UserToRoomRelation(userId, roomId, properties);
}

// Joins in list order without sorting, so comparing the text checks the order as well as the
// members.
QString userNames(const UserList &users)
{
    QStringList names;
    for (const User &user : users)
        names << user.userName();
    return names.join(QLatin1Char(','));
}

// An empty list gives an empty string, which aFailedFillKeepsNothing takes as a sign that nothing
// was read.
QString roomIds(const RoomList &rooms)
{
    QStringList ids;
    for (const Room &room : rooms)
        ids << QString::number(room.roomId());
    return ids.join(QLatin1Char(','));
}

// "user:room" pairs in list order.
QString pairs(const UserToRoomRelationList &relations)
{
    QStringList texts;
    for (const UserToRoomRelation &relation : relations)
        texts << QStringLiteral("%1:%2").arg(relation.userId()).arg(relation.roomId());
    return texts.join(QLatin1Char(','));
}

} // namespace

// The caches of users, pictures, rooms, memberships, tasks, local items and
// server properties, each over a counting DAO in front of a real storage.
class EntityCacheTest : public QObject {
    Q_OBJECT

    storage_test::StorageFile m_file;
    // The wrappers are declared before the caches that receive their raw pointers. Members are
    // destroyed in reverse order, so a cache goes before its wrapper, and m_file, declared first,
    // goes last.
    std::unique_ptr<storage_test::CountingUserDao> m_userDao;
    std::unique_ptr<storage_test::CountingUserPictureDao> m_userPictureDao;
    std::unique_ptr<storage_test::CountingRoomDao> m_roomDao;
    std::unique_ptr<storage_test::CountingUserToRoomRelationDao> m_relationDao;
    std::unique_ptr<storage_test::CountingAttachmentUploadTaskDao> m_uploadDao;
    std::unique_ptr<storage_test::CountingAttachmentDownloadTaskDao> m_downloadDao;
    std::unique_ptr<storage_test::CountingLocalDataItemDao> m_localDataItemDao;
    std::unique_ptr<storage_test::CountingServerPropertyDao> m_serverPropertyDao;
    std::unique_ptr<UserCache> m_users;
    std::unique_ptr<UserPictureCache> m_pictures;
    std::unique_ptr<RoomCache> m_rooms;
    std::unique_ptr<UserToRoomRelationCache> m_relations;
    std::unique_ptr<AttachmentUploadTaskCache> m_uploads;
    std::unique_ptr<AttachmentDownloadTaskCache> m_downloads;
    std::unique_ptr<LocalDataItemCache> m_localDataItems;
    std::unique_ptr<ServerPropertyCache> m_serverProperties;

    // Calls made through this reach the tables without being counted and without a cache noticing
    // them.
    StorageImpl *storage() const { return m_file.storage(); }

    // Messages 1 to 3 in room 1 with attachments 1 to 3, for the task tables.
    void addAttachments()
    {
        // The message goes in before the attachment of the same number. Both callers run
        // addUsersAndRooms first, so users and rooms are there before the messages.
        for (qint64 id = 1; id <= 3; ++id) {
            storage()->textMessageDao()->insertTextMessage(storage_test::makeTextMessage(id, 1));
            storage()->attachmentDao()->insertAttachment(storage_test::makeAttachment(id, id, 1));
        }
    }

    // Pictures and local items are left out because their caches hold no entries between calls, as
    // picturesAndLocalItemsReachTheDaoEveryTime shows.
    void clearAll()
    {
        m_users->clear();
        m_rooms->clear();
        m_relations->clear();
        m_uploads->clear();
        m_downloads->clear();
        m_serverProperties->clear();
    }

private slots:
    // Qt Test runs this before each test function and again before each data row, so counters
    // start at zero and caches start unfilled.
    void init()
    {
        // When open() fails, QVERIFY returns from init at once, before storage() is used below.
        QVERIFY(m_file.open());
        // A wrapper has to exist before its cache, whose constructor takes the wrapper's address.
        // Replacing the wrapper of the previous test is fine here because cleanup has already
        // dropped the cache that pointed to it.
        m_userDao.reset(new storage_test::CountingUserDao(storage()->userDao()));
        m_userPictureDao.reset(new storage_test::CountingUserPictureDao(storage()->userPictureDao()));
        m_roomDao.reset(new storage_test::CountingRoomDao(storage()->roomDao()));
        m_relationDao.reset(new storage_test::CountingUserToRoomRelationDao(storage()->userToRoomRelationDao()));
        m_uploadDao.reset(new storage_test::CountingAttachmentUploadTaskDao(storage()->attachmentUploadTaskDao()));
        m_downloadDao.reset(
            new storage_test::CountingAttachmentDownloadTaskDao(storage()->attachmentDownloadTaskDao()));
        m_localDataItemDao.reset(new storage_test::CountingLocalDataItemDao(storage()->localDataItemDao()));
        m_serverPropertyDao.reset(new storage_test::CountingServerPropertyDao(storage()->serverPropertyDao()));
        m_users.reset(new UserCache(m_userDao.get()));
        m_pictures.reset(new UserPictureCache(m_userPictureDao.get()));
        m_rooms.reset(new RoomCache(m_roomDao.get()));
        m_relations.reset(new UserToRoomRelationCache(m_relationDao.get()));
        m_uploads.reset(new AttachmentUploadTaskCache(m_uploadDao.get()));
        m_downloads.reset(new AttachmentDownloadTaskCache(m_downloadDao.get()));
        m_localDataItems.reset(new LocalDataItemCache(m_localDataItemDao.get()));
        m_serverProperties.reset(new ServerPropertyCache(m_serverPropertyDao.get()));
    }
    void cleanup()
    {
        // The caches go before the storage closes. The wrappers stay until the next init replaces
        // them, and they still hold DAO pointers of the closed storage, so nothing may be called
        // through them in between.
        m_users.reset();
        m_pictures.reset();
        m_rooms.reset();
        m_relations.reset();
        m_uploads.reset();
        m_downloads.reset();
        m_localDataItems.reset();
        m_serverProperties.reset();
        m_file.close();
    }

    // No query has run yet, so these texts are the unfilled state that later tests compare with
    // after clear() or a write.
    void emptyCachesPrintTheirEmptyState()
    {
        QCOMPARE(m_users->toString(), QStringLiteral("UserCache[0]"));
        QCOMPARE(m_pictures->toString(), QStringLiteral("UserPictureCache[0]"));
        // The room cache says Empty here instead of printing zero sizes, because a filled cache
        // with no rooms is a different state. The rooms test relies on that difference.
        QCOMPARE(m_rooms->toString(), QStringLiteral("RoomCache[Empty]"));
        // Four separate indexes, one for each kind of membership question. Printing their sizes
        // one by one lets the membership tests see which of them a call has filled.
        QCOMPARE(m_relations->toString(),
                 QStringLiteral("UserToRoomRelationCache[m_byUserIdAndRoomIdCache.size()=0, "
                                "m_userIdsByMutualRoomsCache.size()=0, m_byUserIdCache.size()=0, "
                                "m_byRoomIdCache.size()=0]"));
        QCOMPARE(m_uploads->toString(), QStringLiteral("AttachmentUploadTaskCache[0]"));
        QCOMPARE(m_downloads->toString(), QStringLiteral("AttachmentDownloadTaskCache[0]"));
        QCOMPARE(m_localDataItems->toString(), QStringLiteral("LocalDataItemCache[Empty]"));
        QCOMPARE(m_serverProperties->toString(), QStringLiteral("ServerPropertyCache[m_hash.size()=0]"));
    }

    // A single selectAllUsers has to serve lookups by id, lookups by name and the full list.
    // Writes then keep the copy current, so the count stays at 1 until clear().
    void usersAreReadOnceAndAnsweredFromMemory()
    {
        // Seeded directly, so uncounted, and with id 5 before id 3, so that the list order checked
        // later cannot come from the insert order.
        storage()->userDao()->insertUser(makeUser(5, QStringLiteral("eva")));
        storage()->userDao()->insertUser(makeUser(3, QStringLiteral("carl")));

        QCOMPARE(m_users->findUserByUserId(5).toString(), makeUser(5, QStringLiteral("eva")).toString());
        QCOMPARE(m_userDao->count(QStringLiteral("selectAllUsers")), 1);
        QCOMPARE(m_users->findUserByUserName(QStringLiteral("carl")).toString(),
                 makeUser(3, QStringLiteral("carl")).toString());
        // Differs from the stored carl in case alone: name lookup is case sensitive. Both this
        // miss and the one for id 4 must come from memory, as the total of 1 below shows.
        QVERIFY(m_users->findUserByUserName(QStringLiteral("Carl")).isNull());
        QVERIFY(m_users->findUserByUserId(4).isNull());
        QCOMPARE(m_userDao->total(), 1);

        // Lower ids inserted later still list first.
        m_users->insertUser(makeUser(1, QStringLiteral("ann")));
        QCOMPARE(userNames(m_users->selectAllUsers()), QStringLiteral("ann,carl,eva"));
        QCOMPARE(m_users->toString(), QStringLiteral("UserCache[3]"));
        // Names written through the cache are found by name too: an insert,
        // a rename (old name gone), a delete.
        QCOMPARE(m_users->findUserByUserName(QStringLiteral("ann")).userId(), 1);

        // Keeps id 3 and changes the name, so the entry by id and the entry by name must both
        // move. Updating the first alone would leave carl still answering.
        User renamed = makeUser(3, QStringLiteral("carla"));
        m_users->updateUser(renamed);
        QCOMPARE(m_users->findUserByUserId(3).toString(), renamed.toString());
        QCOMPARE(m_users->findUserByUserName(QStringLiteral("carla")).toString(), renamed.toString());
        QVERIFY(m_users->findUserByUserName(QStringLiteral("carl")).isNull());
        // The DAO leaves a missing user missing, and so does the cache.
        m_users->updateUser(makeUser(9, QStringLiteral("nobody")));
        QVERIFY(m_users->findUserByUserId(9).isNull());
        m_users->deleteUserByUserId(5);
        // There is no user 42. Deleting a missing row raises no error and leaves the other entries
        // in place.
        m_users->deleteUserByUserId(42);
        QCOMPARE(userNames(m_users->selectAllUsers()), QStringLiteral("ann,carla"));
        QVERIFY(m_users->findUserByUserName(QStringLiteral("eva")).isNull());
        // Reuses an id and a name that were both given up before: 5 by the delete of eva, carl by
        // the rename of user 3. The name must now lead to 5, and a leftover name entry would still
        // lead to 3.
        m_users->insertUser(makeUser(5, QStringLiteral("carl")));
        QCOMPARE(m_users->findUserByUserName(QStringLiteral("carl")).userId(), 5);
        m_users->deleteUserByUserId(5);
        // Inserts, updates, deletes and misses since the first find have not caused a second read
        // of the table.
        QCOMPARE(m_userDao->count(QStringLiteral("selectAllUsers")), 1);

        // After clear the next find reads the table again, which holds what
        // went through the cache.
        m_users->clear();
        QCOMPARE(m_users->toString(), QStringLiteral("UserCache[0]"));
        QCOMPARE(userNames(m_users->selectAllUsers()), QStringLiteral("ann,carla"));
        QCOMPARE(m_userDao->count(QStringLiteral("selectAllUsers")), 2);
        QCOMPARE(m_users->findUserByUserName(QStringLiteral("carla")).toString(), renamed.toString());
    }

    void aFailedUserWriteChangesNothing()
    {
        // This find fills the cache first, so the failing insert below meets a filled copy that a
        // premature change would spoil.
        QVERIFY(m_users->findUserByUserId(7).isNull());
        // The wrapper throws on the next insertUser. The failure is used up by that one call,
        // which is why the same insert succeeds further down.
        m_userDao->failNext(QStringLiteral("insertUser"));
        QVERIFY_EXCEPTION_THROWN(m_users->insertUser(makeUser(7, QStringLiteral("gus"))), StorageException);
        QVERIFY(m_users->findUserByUserId(7).isNull());
        // A write the database refuses (the name is taken) leaves the cache too.
        m_users->insertUser(makeUser(7, QStringLiteral("gus")));
        QVERIFY_EXCEPTION_THROWN(m_users->insertUser(makeUser(8, QStringLiteral("gus"))), StorageException);
        QVERIFY(m_users->findUserByUserId(8).isNull());
    }

    // The room cache keeps a map for lookups and a list for selectAllRooms. A write changes the
    // map and drops the list, and the list is then rebuilt from the map without asking the DAO.
    void roomsKeepTheirListUntilARoomIsWritten()
    {
        // Asked twice on an empty table: having read zero rooms counts as filled, so the second
        // call must not query again.
        QVERIFY(m_rooms->selectAllRooms().isEmpty());
        QVERIFY(m_rooms->selectAllRooms().isEmpty());
        QCOMPARE(m_roomDao->count(QStringLiteral("selectAllRooms")), 1);
        QCOMPARE(m_rooms->toString(), QStringLiteral("RoomCache[m_pMap->size()=0, m_allRooms.size()=0]"));

        m_rooms->insertRoom(makeRoom(4, QStringLiteral("four")));
        m_rooms->insertRoom(makeRoom(2, QStringLiteral("two")));
        // Inserted as 4 then 2, listed as 2 then 4. The list is rebuilt by room id, from the map.
        QCOMPARE(roomIds(m_rooms->selectAllRooms()), QStringLiteral("2,4"));
        QCOMPARE(m_rooms->toString(), QStringLiteral("RoomCache[m_pMap->size()=2, m_allRooms.size()=2]"));

        // The update keeps the creation time, as the DAO keeps the stored one.
        const Room renamed(2, RoomType::Private, QStringLiteral("deux"), RoomProperties(), 999999, 555);
        m_rooms->updateRoom(renamed);
        // The map still has both rooms while the list is down to 0. A list kept across the update
        // would go on showing the old name.
        QCOMPARE(m_rooms->toString(), QStringLiteral("RoomCache[m_pMap->size()=2, m_allRooms.size()=0]"));
        // Takes type, name and the last value 555 from the update, but the creation time from
        // makeRoom instead of the 999999 that was passed. Cache lookup, cache list and table row
        // must agree on this, otherwise an answer would change after clear().
        const Room expected(2, RoomType::Private, QStringLiteral("deux"), RoomProperties(),
                            makeRoom(2, QString()).createdUtcMillis(), 555);
        QCOMPARE(m_rooms->findRoomByRoomId(2).toString(), expected.toString());
        QCOMPARE(m_rooms->selectAllRooms().first().toString(), expected.toString());
        QCOMPARE(storage()->roomDao()->findRoomByRoomId(2).toString(), expected.toString());
        // Room 3 has no row, so the update must not create an entry for a room the table lacks.
        m_rooms->updateRoom(makeRoom(3, QStringLiteral("missing")));
        QVERIFY(m_rooms->findRoomByRoomId(3).isNull());

        m_rooms->deleteRoomByRoomId(4);
        QCOMPARE(roomIds(m_rooms->selectAllRooms()), QStringLiteral("2"));
        // Still the one read from the start of the test, after two inserts, two updates and a
        // delete.
        QCOMPARE(m_roomDao->count(QStringLiteral("selectAllRooms")), 1);
        // Lookups by id are served from the map, so the DAO's single room query is not used. The
        // direct call through storage() above is not counted.
        QCOMPARE(m_roomDao->count(QStringLiteral("findRoomByRoomId")), 0);
        m_rooms->clear();
        QCOMPARE(m_rooms->toString(), QStringLiteral("RoomCache[Empty]"));
        // After clear() a lookup of one room reads the whole table again, which is why
        // selectAllRooms rises to 2 below.
        QCOMPARE(m_rooms->findRoomByRoomId(2).toString(), expected.toString());
        QCOMPARE(m_roomDao->count(QStringLiteral("selectAllRooms")), 2);
    }

    // These two caches pass calls straight on and keep no entries. The exact totals would drop if
    // one of them began to remember answers.
    void picturesAndLocalItemsReachTheDaoEveryTime()
    {
        storage()->userDao()->insertUser(makeUser(1, QStringLiteral("a")));
        // The length 4 is given so that the zero byte belongs to the image. Without it the
        // constructor would stop at the terminator and keep 3 bytes.
        const UserPicture picture(1, QByteArray("png\0", 4), UserPictureProperties(), 10, 20);
        m_pictures->insertUserPicture(picture);
        // Two rounds of four reads: a remembered answer would show up as a missing call in the
        // second round.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(m_pictures->findUserPictureByUserId(1).toString(), picture.toString());
            QCOMPARE(m_pictures->userPictureLastModifiedUtcMillisByUserId(1), qint64(20));
            QCOMPARE(m_pictures->usersPicturesChecksumByUsersIds({1}),
                     storage()->userPictureDao()->usersPicturesChecksumByUsersIds({1}));
            QCOMPARE(m_pictures->userPictureCount(), qint64(1));
        }
        m_pictures->updateUserPicture(UserPicture(1, "x", UserPictureProperties(), 10, 30));
        m_pictures->deleteUserPictureByUserId(1);
        QVERIFY(m_pictures->findUserPictureByUserId(1).isNull());
        // 1 insert, 2 rounds of 4 reads, 1 update, 1 delete and the last find: 1 + 8 + 1 + 1 + 1 =
        // 12. The checksum taken directly from the storage is not counted.
        QCOMPARE(m_userPictureDao->total(), 12);
        QCOMPARE(m_pictures->toString(), QStringLiteral("UserPictureCache[0]"));

        const qint64 id = m_localDataItems->nextLocalDataItemId();
        const LocalDataItem item(id, LocalDataItemDataType::TextMessagesReadTimestamps, "one");
        m_localDataItems->insertLocalDataItem(item);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(m_localDataItems->findLocalDataItemByLocalDataItemId(id).toString(), item.toString());
            QCOMPARE(m_localDataItems->selectLocalDataItemsByDataType(item.dataType(), -1).size(), 1);
        }
        m_localDataItems->updateLocalDataItem(LocalDataItem(id, item.dataType(), "two"));
        m_localDataItems->deleteLocalDataItemByLocalDataItemId(id);
        // The item is already gone, so this delete finds no rows. It still reaches the DAO and
        // counts.
        m_localDataItems->deleteLocalDataItemsByDataType(item.dataType());
        // 1 for the next id, 1 insert, 2 rounds of 2 reads, then 1 update and 2 deletes: 1 + 1 + 4
        // + 3 = 9.
        QCOMPARE(m_localDataItemDao->total(), 9);
        QCOMPARE(m_localDataItems->toString(), QStringLiteral("LocalDataItemCache[Empty]"));
    }

    void membershipQueriesAreRememberedUntilAnyWrite_data()
    {
        // The numbers are the case labels of the switch in the test below, so a new kind of write
        // needs both a row here and a case there.
        QTest::addColumn<int>("write");
        QTest::newRow("insert") << 0;
        QTest::newRow("update") << 1;
        QTest::newRow("delete by user") << 2;
        QTest::newRow("delete by room") << 3;
        QTest::newRow("delete pair") << 4;
    }
    void membershipQueriesAreRememberedUntilAnyWrite()
    {
        QFETCH(int, write);
        // The users and rooms must exist before relations can point at them. User 4 and room 4 are
        // left without a relation for the writes further down.
        storage_test::addUsersAndRooms(storage(), 4);
        storage()->userToRoomRelationDao()->insertUserToRoomRelation(relation(1, 1));
        storage()->userToRoomRelationDao()->insertUserToRoomRelation(relation(2, 1));
        storage()->userToRoomRelationDao()->insertUserToRoomRelation(relation(3, 2));

        // One question for each of the four indexes. A failing QCOMPARE in here returns from the
        // lambda alone: the failure is recorded, but the calling test runs on.
        const auto askAll = [this]() {
            QCOMPARE(pairs(m_relations->selectUserToRoomRelationsByRoomId(1)), QStringLiteral("1:1,2:1"));
            QCOMPARE(pairs(m_relations->selectUserToRoomRelationsByUserId(3)), QStringLiteral("3:2"));
            // User 1 shares room 1 with user 2, and the answer includes user 1 as well.
            QCOMPARE(m_relations->userIdsByMutualRooms(1).vector(), QVector<qint64>({1, 2}));
            QVERIFY(!m_relations->findUserToRoomRelationByUserIdAndRoomId(2, 1).isNull());
        };
        askAll();
        askAll();
        // Two rounds ask eight questions, yet 4 calls reach the DAO, so the second round came from
        // memory.
        QCOMPARE(m_relationDao->total(), 4);
        QCOMPARE(m_relations->toString(),
                 QStringLiteral("UserToRoomRelationCache[m_byUserIdAndRoomIdCache.size()=1, "
                                "m_userIdsByMutualRoomsCache.size()=1, m_byUserIdCache.size()=1, "
                                "m_byRoomIdCache.size()=1]"));

        // Any write, touching rooms and users that none of the entries has.
        switch (write) {
        case 0:
            m_relations->insertUserToRoomRelation(relation(4, 4));
            break;
        case 1:
            // Writes the stored pair 3:2 with just the moderator flag changed, so the ids that
            // askAll compares stay valid after the write.
            m_relations->updateUserToRoomRelation(relation(3, 2, true));
            break;
        case 2:
            // User 4 has no relations, so no row is deleted. The indexes must be emptied all the
            // same, because the cache does not depend on how many rows a write touched. The two
            // deletes below work the same way.
            m_relations->deleteAllUserToRoomRelationsByUserId(4);
            break;
        case 3:
            m_relations->deleteAllUserToRoomRelationsByRoomId(4);
            break;
        case 4:
            m_relations->deleteUserToRoomRelationByUserIdAndRoomId(4, 4);
            break;
        }
        QCOMPARE(m_relations->toString(),
                 QStringLiteral("UserToRoomRelationCache[m_byUserIdAndRoomIdCache.size()=0, "
                                "m_userIdsByMutualRoomsCache.size()=0, m_byUserIdCache.size()=0, "
                                "m_byRoomIdCache.size()=0]"));
        // Starts counting after the write, so what follows counts the questions of the next
        // askAll: one DAO call for each of the four, as no index has kept an answer.
        m_relationDao->resetCounts();
        askAll();
        QCOMPARE(m_relationDao->total() - m_relationDao->count(QStringLiteral("insertUserToRoomRelation"))
                     - m_relationDao->count(QStringLiteral("updateUserToRoomRelation")),
                 4);
    }

    void membershipLookupsOfAbsentPairsAndRoomLists()
    {
        // Seven users and rooms cover the ids in the pairs below, which are inserted out of order
        // so that a sorted answer cannot come from the insert order.
        storage_test::addUsersAndRooms(storage(), 7);
        for (const auto &pair : QVector<QPair<qint64, qint64>> {{5, 7}, {2, 3}, {1, 7}, {2, 7}, {6, 3}})
            storage()->userToRoomRelationDao()->insertUserToRoomRelation(relation(pair.first, pair.second));

        // An absent pair is asked of the DAO every time.
        QVERIFY(m_relations->findUserToRoomRelationByUserIdAndRoomId(3, 3).isNull());
        // Asking again costs a second DAO call: a missing pair leaves no entry behind, unlike the
        // user without relations further down.
        QVERIFY(m_relations->findUserToRoomRelationByUserIdAndRoomId(3, 3).isNull());
        QCOMPARE(m_relationDao->count(QStringLiteral("findUserToRoomRelationByUserIdAndRoomId")), 2);

        // By user, then room, each relation once; from the per-room answers.
        QCOMPARE(pairs(m_relations->selectUserToRoomRelationsByRoomIds({7, 3, 7})),
                 QStringLiteral("1:7,2:3,2:7,5:7,6:3"));
        // Room 7 gives 1:7, 2:7, 5:7 and room 3 gives 2:3, 6:3. Simply appending them would put
        // 2:3 after 5:7, so the cache has to merge, and the result must equal what the DAO's own
        // query for several rooms returns.
        QCOMPARE(pairs(m_relations->selectUserToRoomRelationsByRoomIds({7, 3, 7})),
                 pairs(storage()->userToRoomRelationDao()->selectUserToRoomRelationsByRoomIds({7, 3, 7})));
        // Rooms 7 and 3 are asked once each. The repeated 7 and the whole second call are answered
        // from the index by room.
        QCOMPARE(m_relationDao->count(QStringLiteral("selectUserToRoomRelationsByRoomId")), 2);
        QCOMPARE(m_relationDao->count(QStringLiteral("selectUserToRoomRelationsByRoomIds")), 0);
        m_relationDao->resetCounts();
        // No rooms means an empty answer without a query.
        QVERIFY(m_relations->selectUserToRoomRelationsByRoomIds({}).isEmpty());
        QCOMPARE(m_relationDao->total(), 0);

        // A user without relations is remembered as such.
        QVERIFY(m_relations->selectUserToRoomRelationsByUserId(4).isEmpty());
        QVERIFY(m_relations->selectUserToRoomRelationsByUserId(4).isEmpty());
        QCOMPARE(m_relationDao->count(QStringLiteral("selectUserToRoomRelationsByUserId")), 1);
        // The entry holds an empty list, so its presence, not its content, tells that the user has
        // been asked for.
        QVERIFY(m_relations->toString().contains(QStringLiteral("m_byUserIdCache.size()=1")));

        // The whole table always comes from the DAO and touches no index.
        const QString before = m_relations->toString();
        QCOMPARE(m_relations->selectAllUserToRoomRelations().size(), 5);
        QCOMPARE(m_relations->selectAllUserToRoomRelations().size(), 5);
        QCOMPARE(m_relationDao->count(QStringLiteral("selectAllUserToRoomRelations")), 2);
        // The indexes already hold the two rooms and user 4 at this point, so an equal text shows
        // that the full read neither filled nor cleared them.
        QCOMPARE(m_relations->toString(), before);
    }

    // Both task caches load their whole table once. The download part checks reads and misses, the
    // upload part checks that writes keep the loaded copy current.
    void taskTablesAreReadOnce()
    {
        storage_test::addUsersAndRooms(storage(), 1);
        addAttachments();
        storage()->attachmentDownloadTaskDao()->insertAttachmentDownloadTask(
            AttachmentDownloadTask(3, QStringLiteral("/d/3"), AttachmentDownloadTaskState::Paused));
        storage()->attachmentDownloadTaskDao()->insertAttachmentDownloadTask(
            AttachmentDownloadTask(1, QStringLiteral("/d/1"), AttachmentDownloadTaskState::Active));

        QCOMPARE(m_downloads->findAttachmentDownloadTaskByAttachmentId(3).filePathName(), QStringLiteral("/d/3"));
        // Attachment 2 exists but has no task. The miss is answered from the loaded table, so the
        // total below stays at 1.
        QVERIFY(m_downloads->findAttachmentDownloadTaskByAttachmentId(2).isNull());
        QCOMPARE(m_downloads->selectAllAttachmentDownloadTasks().size(), 2);
        QCOMPARE(m_downloadDao->total(), 1);
        QCOMPARE(m_downloads->toString(), QStringLiteral("AttachmentDownloadTaskCache[2]"));

        // Written before the first read through this cache, and in the order 3, 1, 2, while the
        // list below must come out by attachment id.
        m_uploads->insertAttachmentUploadTask(AttachmentUploadTask(3, QStringLiteral("/u/3"), {}));
        m_uploads->insertAttachmentUploadTask(AttachmentUploadTask(1, QStringLiteral("/u/1"), {}));
        m_uploads->insertAttachmentUploadTask(AttachmentUploadTask(2, QStringLiteral("/u/2"), {}));
        const AttachmentUploadTask paused(2, QStringLiteral("/u/2b"), AttachmentUploadTaskState::Paused);
        m_uploads->updateAttachmentUploadTask(paused);
        // No task of attachment 9: the DAO leaves it missing, so does the cache.
        m_uploads->updateAttachmentUploadTask(AttachmentUploadTask(9, QStringLiteral("/u/9"), {}));
        // Leaves tasks 1 and 2, the second with the new path and state.
        m_uploads->deleteAttachmentUploadTaskByAttachmentId(3);
        const QList<AttachmentUploadTask> tasks = m_uploads->selectAllAttachmentUploadTasks();
        QCOMPARE(tasks.size(), 2);
        QCOMPARE(tasks.at(0).attachmentId(), qint64(1));
        QCOMPARE(tasks.at(1).toString(), paused.toString());
        QVERIFY(m_uploads->findAttachmentUploadTaskByAttachmentId(9).isNull());
        // One read of the table for all the calls on this cache so far. The count does not tell
        // whether a write or the select caused it.
        QCOMPARE(m_uploadDao->count(QStringLiteral("selectAllAttachmentUploadTasks")), 1);
        // Reads past the cache to show that the update was stored and not just kept in memory.
        QCOMPARE(storage()->attachmentUploadTaskDao()->findAttachmentUploadTaskByAttachmentId(2).toString(),
                 paused.toString());

        m_uploads->clear();
        QCOMPARE(m_uploads->toString(), QStringLiteral("AttachmentUploadTaskCache[0]"));
        QCOMPARE(m_uploads->selectAllAttachmentUploadTasks().size(), 2);
        QCOMPARE(m_uploadDao->count(QStringLiteral("selectAllAttachmentUploadTasks")), 2);
    }

    void serverPropertiesAreRememberedUntilAnyWrite()
    {
        const ServerPropertyType smtp = ServerPropertyType::SmtpServerOptions;
        // Asked twice before the property exists. The null answer is remembered and takes an
        // entry, so one DAO call is enough, where a missing membership pair needs two.
        QVERIFY(m_serverProperties->findServerPropertyByServerPropertyType(smtp).isNull());
        QVERIFY(m_serverProperties->findServerPropertyByServerPropertyType(smtp).isNull());
        QCOMPARE(m_serverPropertyDao->count(QStringLiteral("findServerPropertyByServerPropertyType")), 1);
        QCOMPARE(m_serverProperties->toString(), QStringLiteral("ServerPropertyCache[m_hash.size()=1]"));

        const ServerProperty options = ServerProperty::fromSmtpServerOptions(SmtpServerOptions());
        m_serverProperties->insertServerProperty(options);
        // The insert empties the hash instead of adding to it. Otherwise the remembered null would
        // hide the new row from the next find.
        QCOMPARE(m_serverProperties->toString(), QStringLiteral("ServerPropertyCache[m_hash.size()=0]"));
        QCOMPARE(m_serverProperties->findServerPropertyByServerPropertyType(smtp).toString(), options.toString());
        QCOMPARE(m_serverPropertyDao->count(QStringLiteral("findServerPropertyByServerPropertyType")), 2);

        // A write of one type makes every type ask again.
        m_serverProperties->insertServerProperty(ServerProperty::fromTolvarServerId("a"));
        QVERIFY(
            !m_serverProperties->findServerPropertyByServerPropertyType(ServerPropertyType::TolvarServerId).isNull());
        // Asked just to put this type back into the hash, so that the update of the other type
        // below has an unrelated entry to drop.
        m_serverProperties->findServerPropertyByServerPropertyType(smtp);
        m_serverPropertyDao->resetCounts();
        m_serverProperties->updateServerProperty(ServerProperty::fromTolvarServerId("b"));
        // A kept entry would still answer with a.
        QCOMPARE(m_serverProperties->findServerPropertyByServerPropertyType(ServerPropertyType::TolvarServerId).data(),
                 QByteArray("b"));
        QCOMPARE(m_serverProperties->findServerPropertyByServerPropertyType(smtp).toString(), options.toString());
        // One call for each of the two types since the counts were reset, though just one of them
        // was written.
        QCOMPARE(m_serverPropertyDao->count(QStringLiteral("findServerPropertyByServerPropertyType")), 2);
    }

    // One transient failure of the reading query does not count as filled:
    // the operation throws, nothing is kept, and the next call asks again.
    void aFailedFillKeepsNothing()
    {
        // Seeds at least one row behind each read in the table below, so that a good answer can be
        // told from an empty one. The relation 1:1, for example, makes the mutual rooms answer 1
        // instead of 0.
        storage_test::addUsersAndRooms(storage(), 2);
        addAttachments();
        storage()->userToRoomRelationDao()->insertUserToRoomRelation(relation(1, 1));
        storage()->attachmentUploadTaskDao()->insertAttachmentUploadTask(AttachmentUploadTask(1, "/u", {}));
        storage()->attachmentDownloadTaskDao()->insertAttachmentDownloadTask(AttachmentDownloadTask(1, "/d", {}));
        storage()->serverPropertyDao()->insertServerProperty(ServerProperty::fromTolvarServerId("id"));

        struct Case {
            const char *name;
            // Not owned. It points to the counting base of a wrapper, which lets one loop arm,
            // reset and count without knowing the DAO type.
            storage_test::CallCounter *dao;
            // Has to be the name under which the wrapper counts the call that read triggers. With
            // another name the failure would not strike and the case would report that nothing was
            // thrown.
            const char *fill;
            std::function<QString()> read;
            std::function<QString()> state;
        };
        // The users, rooms and task cases read one entry by id but name the query for the whole
        // table, because that is what such a lookup runs on an unfilled cache.
        const QVector<Case> cases {
            {"users", m_userDao.get(), "selectAllUsers", [this]() { return m_users->findUserByUserId(1).toString(); },
             [this]() { return m_users->toString(); }},
            {"rooms", m_roomDao.get(), "selectAllRooms", [this]() { return m_rooms->findRoomByRoomId(2).toString(); },
             [this]() { return m_rooms->toString(); }},
            {"room list", m_roomDao.get(), "selectAllRooms", [this]() { return roomIds(m_rooms->selectAllRooms()); },
             [this]() { return m_rooms->toString(); }},
            {"relations by room", m_relationDao.get(), "selectUserToRoomRelationsByRoomId",
             [this]() { return pairs(m_relations->selectUserToRoomRelationsByRoomId(1)); },
             [this]() { return m_relations->toString(); }},
            {"relation pair", m_relationDao.get(), "findUserToRoomRelationByUserIdAndRoomId",
             [this]() { return QString::number(m_relations->findUserToRoomRelationByUserIdAndRoomId(1, 1).roomId()); },
             [this]() { return m_relations->toString(); }},
            {"mutual rooms", m_relationDao.get(), "userIdsByMutualRooms",
             [this]() { return QString::number(m_relations->userIdsByMutualRooms(1).size()); },
             [this]() { return m_relations->toString(); }},
            {"upload tasks", m_uploadDao.get(), "selectAllAttachmentUploadTasks",
             [this]() { return m_uploads->findAttachmentUploadTaskByAttachmentId(1).toString(); },
             [this]() { return m_uploads->toString(); }},
            {"download tasks", m_downloadDao.get(), "selectAllAttachmentDownloadTasks",
             [this]() { return m_downloads->findAttachmentDownloadTaskByAttachmentId(1).toString(); },
             [this]() { return m_downloads->toString(); }},
            {"server property", m_serverPropertyDao.get(), "findServerPropertyByServerPropertyType",
             [this]() {
                 return m_serverProperties->findServerPropertyByServerPropertyType(ServerPropertyType::TolvarServerId)
                     .toString();
             },
             [this]() { return m_serverProperties->toString(); }},
        };
        for (const Case &c : cases) {
            // Several cases share a cache, such as the three on relations, so entries of the case
            // before have to go. Otherwise read could be answered from memory and the armed
            // failure would not be met.
            clearAll();
            // Taken from the cache itself because the unfilled text differs from one cache to the
            // next.
            const QString emptyState = c.state();
            c.dao->resetCounts();
            c.dao->failNext(QLatin1String(c.fill));
            bool thrown = false;
            try {
                // The answer is dropped: this first read is meant to run into the armed failure.
                c.read();
            } catch (const StorageException &) {
                thrown = true;
            }
            QVERIFY2(thrown, c.name);
            // A state that differs here would mean that part of a fill was kept, and later reads
            // would take it for the full table.
            QVERIFY2(c.state() == emptyState, c.name);
            const QString answer = c.read();
            // The failed call is counted too: 1 failed and 1 good make 2. A count of 1 would mean
            // that the second read did not ask again.
            QVERIFY2(c.dao->count(QLatin1String(c.fill)) == 2, c.name);
            // Rejects the texts that stand for nothing found: Null in a printed object, 0 for a
            // count or id, and an empty string for a list.
            QVERIFY2(!answer.contains(QStringLiteral("Null")) && answer != QStringLiteral("0") && !answer.isEmpty(),
                     c.name);
            // The good read must leave entries behind, so a failure does not turn caching off.
            QVERIFY2(c.state() != emptyState, c.name);
        }
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file, and its
// generated code needs to see that definition.
TOLVAR_TEST_CLASS(EntityCacheTest)
#include "tst_entity_caches.moc"
