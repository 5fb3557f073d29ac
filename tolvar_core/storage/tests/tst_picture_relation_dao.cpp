/*
 * Runs the picture and membership DAOs directly against a storage file and checks stored values,
 * result order, refused writes and writes to missing rows. Users and rooms go in first, since
 * pictures and relations refer to them and the database rejects unknown ids. Expected results are
 * built with the same helpers as the inputs and compared mostly as text, so a wrong order fails as
 * well. Some queries are repeated under a low SQL length limit, which cuts the id list into
 * several statements, and the merged answer must stay the same.
 */
#include "persistent_data_entities/user_picture.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "persistent_data_entities/user_to_room_relation_map.h"
#include "storage/room_dao.h"
#include "storage/user_dao.h"
#include "storage/user_picture_dao.h"
#include "storage/user_to_room_relation_dao.h"
#include "storage_testing/storage_test_util.h"
#include "test_support/test_registry.h"

#include <QCryptographicHash>
#include <QTest>
#include <QtEndian>

namespace {

UserPicture makePicture(qint64 userId, qint64 lastModifiedUtcMillis)
{
    // The 8 byte PNG signature, with its length given explicitly. The fill byte after it is the
    // user id, so pictures of different users differ.
    QByteArray image("\x89PNG\r\n\x1a\n", 8);
    image += QByteArray(1000, char(userId));
    // A zero in the middle of the 1008 bytes: storing or reading the image as a C string would cut
    // it off at this point.
    image[20] = '\0';
    return UserPicture(userId, image, UserPictureProperties(), 10 + userId, lastModifiedUtcMillis);
}

// Relations print only through their list.
QString text(const UserToRoomRelation &relation)
{
    return UserToRoomRelationList {relation}.toString();
}

UserToRoomRelation makeRelation(qint64 userId, qint64 roomId, bool muted = false)
{
    UserToRoomRelationProperties properties;
    properties.setIsNotificationsMuted(muted);
    return UserToRoomRelation(userId, roomId, properties);
}

// Builds the expected checksum independently of the DAO: 8 bytes per number, joined and hashed in
// one go. The values 3, 2000, 5, 1000 make 32 bytes. An empty list hashes no bytes, which still
// gives a full SHA-1 digest and not an empty array.
QByteArray sha1OfInt64s(const QVector<qint64> &values)
{
    QByteArray bytes;
    for (const qint64 value : values) {
        char le[8];
        // Fixed to little endian so that the digest does not depend on the byte order of the
        // machine.
        qToLittleEndian(value, le);
        bytes.append(le, 8);
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

} // namespace

class PictureRelationDaoTest : public QObject {
    Q_OBJECT

    storage_test::StorageFile m_file;

    // Fetched anew at each call because the storage is opened again for each test, so a kept
    // pointer would go stale.
    UserPictureDao *pictures() { return m_file.storage()->userPictureDao(); }
    UserToRoomRelationDao *relations() { return m_file.storage()->userToRoomRelationDao(); }
    // The name is built from the id, u3 for 3, which keeps names distinct as long as the ids are.
    void addUsers(const QVector<qint64> &ids)
    {
        for (const qint64 id : ids)
            m_file.storage()->userDao()->insertUser(
                storage_test::makeUser(id, QStringLiteral("u") + QString::number(id)));
    }
    void addRooms(const QVector<qint64> &ids)
    {
        for (const qint64 id : ids)
            m_file.storage()->roomDao()->insertRoom(
                storage_test::makeRoom(id, QStringLiteral("r") + QString::number(id)));
    }

private slots:
    // The tests count on empty tables after this. pictureOperations, for one, starts by expecting
    // zero pictures.
    void init() { QVERIFY(m_file.open()); }
    void cleanup() { m_file.close(); }

    void pictureOperations()
    {
        addUsers({3, 5, 7});
        QCOMPARE(pictures()->userPictureCount(), qint64(0));
        QVERIFY(pictures()->findUserPictureByUserId(3).isNull());
        // -1 stands for no picture, so callers can tell it from a stored time.
        QCOMPARE(pictures()->userPictureLastModifiedUtcMillisByUserId(3), qint64(-1));

        const UserPicture picture = makePicture(3, 2000);
        pictures()->insertUserPicture(picture);
        pictures()->insertUserPicture(makePicture(5, 1000));
        const UserPicture stored = pictures()->findUserPictureByUserId(3);
        QCOMPARE(stored.toString(), picture.toString());
        // The bytes are compared on their own, so the check does not rest on what toString()
        // prints.
        QCOMPARE(stored.imageData(), picture.imageData());
        QCOMPARE(pictures()->userPictureLastModifiedUtcMillisByUserId(3), qint64(2000));
        QCOMPARE(pictures()->userPictureCount(), qint64(2));

        // Every column is written, the creation time included; a missing picture stays missing.
        const UserPicture changed(3, QByteArray("new"), UserPictureProperties(), 1, 3000);
        // The creation time goes from 13, which makePicture gave it, to 1.
        pictures()->updateUserPicture(changed);
        QCOMPARE(pictures()->findUserPictureByUserId(3).toString(), changed.toString());
        QCOMPARE(pictures()->findUserPictureByUserId(3).imageData(), QByteArray("new"));
        // User 7 exists but has no picture, so this shows that an update does not insert.
        pictures()->updateUserPicture(makePicture(7, 1));
        QVERIFY(pictures()->findUserPictureByUserId(7).isNull());

        // User 5 already has a picture, and a second one is refused.
        QVERIFY_EXCEPTION_THROWN(pictures()->insertUserPicture(makePicture(5, 1)), StorageException);
        // User 99 does not exist. The exception is caught by hand because its origin and message
        // are checked, and the origin must name the DAO method that failed.
        try {
            pictures()->insertUserPicture(makePicture(99, 1));
            QFAIL("no exception");
        } catch (const StorageException &exception) {
            QVERIFY2(
                exception.where().startsWith(QStringLiteral("storage_impl::UserPictureDaoImpl::insertUserPicture:")),
                qPrintable(exception.where()));
            QVERIFY(exception.message().contains(QStringLiteral("FOREIGN KEY constraint failed")));
        }
        pictures()->deleteUserPictureByUserId(3);
        // Deleting a picture that is not there is no error. The one left to count belongs to user
        // 5.
        pictures()->deleteUserPictureByUserId(7);
        QVERIFY(pictures()->findUserPictureByUserId(3).isNull());
        QCOMPARE(pictures()->userPictureCount(), qint64(1));
    }

    void pictureChecksum_data()
    {
        QTest::addColumn<QVector<qint64>>("userIds");
        QTest::addColumn<QVector<qint64>>("hashed");
        // User id and last modified time of each picture, by ascending user id whatever the order
        // asked for.
        const QVector<qint64> both {3, 2000, 5, 1000};
        QTest::newRow("5, 3") << QVector<qint64> {5, 3} << both;
        QTest::newRow("3, 5") << QVector<qint64> {3, 5} << both;
        // A repeated id must be hashed once. Otherwise 3, 2000 would enter the digest twice.
        QTest::newRow("5, 3, 3") << QVector<qint64> {5, 3, 3} << both;
        // User 7 has no picture and 99 is no user. Both are skipped without leaving a trace in the
        // digest.
        QTest::newRow("with users without pictures") << QVector<qint64> {7, 5, 99, 3} << both;
        QTest::newRow("one") << QVector<qint64> {5} << QVector<qint64> {5, 1000};
        QTest::newRow("empty") << QVector<qint64> {} << QVector<qint64> {};
        QTest::newRow("no pictures") << QVector<qint64> {7, 99} << QVector<qint64> {};
    }
    void pictureChecksum()
    {
        QFETCH(QVector<qint64>, userIds);
        QFETCH(QVector<qint64>, hashed);
        addUsers({3, 5, 7});
        pictures()->insertUserPicture(makePicture(3, 2000));
        pictures()->insertUserPicture(makePicture(5, 1000));
        QCOMPARE(pictures()->usersPicturesChecksumByUsersIds(userIds).toHex(), sha1OfInt64s(hashed).toHex());

        // Cut into statements of one or two ids each: the same digest.
        storage_test::StatementTrace trace(m_file.connection());
        QByteArray chunked;
        {
            // The inner block ends the limit right after the query, so it does not reach the
            // statements that follow.
            storage_test::SqlLengthLimit limit(m_file.connection(), 140);
            chunked = pictures()->usersPicturesChecksumByUsersIds(userIds);
        }
        // Detached before the checks, because a failing QCOMPARE leaves the function at once.
        trace.detach(m_file.connection());
        // The rows of the separate statements have to be put in order before hashing. For 7, 5,
        // 99, 3 the picture of 5 can be read before that of 3, yet 3 comes first in the digest.
        QCOMPARE(chunked.toHex(), sha1OfInt64s(hashed).toHex());
        // Shows that the limit really split the query. Lists of one or two ids may fit into one
        // statement and are not checked.
        if (userIds.size() > 2)
            QVERIFY2(trace.statements().size() >= 2, qPrintable(trace.statements().join(QLatin1Char('\n'))));
    }

    void relationOperations()
    {
        addUsers({4, 6, 9, 11});
        addRooms({3, 7, 8});
        for (const auto &pair : QVector<QPair<qint64, qint64>> {{9, 7}, {6, 8}, {4, 7}, {6, 7}, {9, 3}, {4, 3}})
            relations()->insertUserToRoomRelation(makeRelation(pair.first, pair.second));

        // User 6 is in rooms 7 and 8. Room 7 has 4, 6 and 9, room 8 just 6, so the answer is 4, 6,
        // 9 with user 6 listed once.
        QCOMPARE(relations()->userIdsByMutualRooms(6).vector(), (QVector<qint64> {4, 6, 9}));
        // In no room, or no user at all: nobody, himself neither.
        QCOMPARE(relations()->userIdsByMutualRooms(11).vector(), QVector<qint64>());
        QCOMPARE(relations()->userIdsByMutualRooms(404).vector(), QVector<qint64>());

        // The expected rows for rooms 3 and 7. The pair 6:8 is left out because room 8 is not
        // asked for.
        const UserToRoomRelationList byUserThenRoom {makeRelation(4, 3), makeRelation(4, 7), makeRelation(6, 7),
                                                     makeRelation(9, 3), makeRelation(9, 7)};
        QCOMPARE(relations()->selectUserToRoomRelationsByRoomIds({7, 3}).toString(), byUserThenRoom.toString());
        // Repeated rooms must not repeat relations.
        QCOMPARE(relations()->selectUserToRoomRelationsByRoomIds({3, 7, 7, 3}).toString(), byUserThenRoom.toString());
        {
            // One room per statement: merged back by user, then room.
            storage_test::SqlLengthLimit limit(m_file.connection(), 120);
            // Room 7 yields 4:7, 6:7, 9:7 and room 3 yields 4:3, 9:3. Appending one to the other
            // would break the order by user.
            QCOMPARE(relations()->selectUserToRoomRelationsByRoomIds({7, 3}).toString(), byUserThenRoom.toString());
        }
        QVERIFY(relations()->selectUserToRoomRelationsByRoomIds({}).isEmpty());

        // 6:8 was inserted before 6:7, so the order by room comes from the query.
        QCOMPARE(relations()->selectUserToRoomRelationsByUserId(6).toString(),
                 (UserToRoomRelationList {makeRelation(6, 7), makeRelation(6, 8)}).toString());
        QCOMPARE(relations()->selectUserToRoomRelationsByRoomId(7).toString(),
                 (UserToRoomRelationList {makeRelation(4, 7), makeRelation(6, 7), makeRelation(9, 7)}).toString());
        QCOMPARE(relations()->selectAllUserToRoomRelations().values().toString(),
                 (UserToRoomRelationList {makeRelation(4, 3), makeRelation(4, 7), makeRelation(6, 7),
                                          makeRelation(6, 8), makeRelation(9, 3), makeRelation(9, 7)})
                     .toString());

        // The update writes the properties only; a missing pair is no error.
        relations()->updateUserToRoomRelation(makeRelation(6, 8, true));
        // User 11 and room 8 both exist but are not related, and the update must not create the
        // pair.
        relations()->updateUserToRoomRelation(makeRelation(11, 8, true));
        QCOMPARE(text(relations()->findUserToRoomRelationByUserIdAndRoomId(6, 8)), text(makeRelation(6, 8, true)));
        QVERIFY(relations()->findUserToRoomRelationByUserIdAndRoomId(11, 8).isNull());
        // The first insert repeats a stored pair, the second names a room that was not added. Both
        // must throw.
        QVERIFY_EXCEPTION_THROWN(relations()->insertUserToRoomRelation(makeRelation(4, 3)), StorageException);
        QVERIFY_EXCEPTION_THROWN(relations()->insertUserToRoomRelation(makeRelation(4, 99)), StorageException);

        // The three deletes build on each other, so their order matters: six relations become five
        // here, two after room 7 goes, and one after user 6 goes.
        relations()->deleteUserToRoomRelationByUserIdAndRoomId(9, 3);
        QCOMPARE(relations()->selectUserToRoomRelationsByRoomId(3).toString(),
                 UserToRoomRelationList {makeRelation(4, 3)}.toString());
        relations()->deleteAllUserToRoomRelationsByRoomId(7);
        // 6:8 still carries the muted flag from the update, so deleting by room has not disturbed
        // the rows of other rooms.
        QCOMPARE(relations()->selectAllUserToRoomRelations().values().toString(),
                 (UserToRoomRelationList {makeRelation(4, 3), makeRelation(6, 8, true)}).toString());
        relations()->deleteAllUserToRoomRelationsByUserId(6);
        QCOMPARE(relations()->selectAllUserToRoomRelations().values().toString(),
                 UserToRoomRelationList {makeRelation(4, 3)}.toString());
    }
};

TOLVAR_TEST_CLASS(PictureRelationDaoTest)
#include "tst_picture_relation_dao.moc"
