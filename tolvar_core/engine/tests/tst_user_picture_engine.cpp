/*
 * Exercises storing, reading and deleting user pictures and the thumbnails made from them. The
 * tests write through the picture engine when they want its events and its thumbnail memory
 * brought up to date, and through the DAOs when a change has to pass unnoticed by it. Comparing
 * the two shows when a thumbnail is remembered and when it is dropped. The decoding limits are
 * tried both on makeUserThumbnail() directly and through an engine reopened with the same limit.
 */
#include "engine/engine_util.h"
#include "engine/user_engine.h"
#include "engine/user_picture_engine.h"
#include "engine/user_thumbnail.h"
#include "engine_testing/engine_test_util.h"
#include "engine_testing/test_pictures.h"
#include "storage/user_dao.h"
#include "storage/user_picture_dao.h"
#include "test_support/test_registry.h"

#include <QDateTime>
#include <QImage>
#include <QTest>

namespace {

QByteArray encoded(int width, int height, const char *format)
{
    return engine_test::encodedPicture(width, height, format);
}

// The fixed times, created 5 and modified 6, lie far before any current time, so a test can tell a
// kept time from a fresh one.
UserPicture picture(qint64 userId, const QByteArray &data)
{
    return UserPicture(userId, data, UserPictureProperties(), 5, 6);
}

} // namespace

class UserPictureEngineTest : public engine_test::EngineSuite {
    Q_OBJECT

public:
    explicit UserPictureEngineTest(engine_test::StorageFactory factory = engine_test::sqliteStorage)
        : EngineSuite(std::move(factory))
    {
    }

private:
    // Fetched anew for each use, because refusedOrUndecodable() reopens the fixture in the middle
    // of a test.
    UserPictureEngine *pictures() { return m_fixture.engine()->userPictureEngine(); }

private slots:
    // Users 1 to 3.
    void init()
    {
        QVERIFY(m_fixture.open());
        storage_test::addUsersAndRooms(m_fixture.storage(), 3);
    }
    void cleanup() { m_fixture.close(); }

    void thumbnailOfAPicture()
    {
        pictures()->setUserPicture(picture(1, encoded(300, 100, "PNG")));
        const QByteArray thumbnail = pictures()->userThumbnailByUserId(1);
        // These two bytes open every JPEG stream, so the thumbnail is JPEG although the picture
        // was a PNG.
        QVERIFY(thumbnail.startsWith("\xff\xd8"));
        const QImage decoded = QImage::fromData(thumbnail, "JPEG");
        // The source is 300 by 100, yet the thumbnail is square: its size does not follow the
        // proportions of the picture.
        QCOMPARE(decoded.size(), QSize(64, 64));
        // Just the write is announced; making the thumbnail adds no event.
        QCOMPARE(m_fixture.recorder().texts(), QStringList {"UserPictureChangedEngineEvent[m_userId=1]"});
    }

    // Without a picture the empty result is remembered until the next write.
    void missingPictureAndMissingUser()
    {
        QVERIFY(pictures()->userThumbnailByUserId(2).isEmpty());
        // Written behind the engine's back, so the remembered empty result still stands on the
        // next line although a picture now exists.
        m_fixture.storage()->userPictureDao()->insertUserPicture(picture(2, encoded(10, 10, "PNG")));
        QVERIFY(pictures()->userThumbnailByUserId(2).isEmpty());
        // The same picture through the engine: this write drops the remembered result, and the
        // next request makes the thumbnail.
        pictures()->setUserPicture(picture(2, encoded(10, 10, "PNG")));
        QVERIFY(!pictures()->userThumbnailByUserId(2).isEmpty());

        // No user: nothing remembered, so a user made later gets his at once.
        QVERIFY(pictures()->userThumbnailByUserId(7).isEmpty());
        // Both inserts bypass the engine, so nothing tells it to forget. The thumbnail can appear
        // only if the earlier request for the missing user left no entry.
        m_fixture.storage()->userDao()->insertUser(storage_test::makeUser(7, QStringLiteral("late")));
        m_fixture.storage()->userPictureDao()->insertUserPicture(picture(7, encoded(10, 10, "JPEG")));
        QVERIFY(!pictures()->userThumbnailByUserId(7).isEmpty());

        test_support::LogCapture log;
        // There is no user 9, so the picture is refused with one critical line and not stored.
        pictures()->setUserPicture(picture(9, encoded(10, 10, "PNG")));
        QCOMPARE(engine_test::linesAt(log, QtCriticalMsg, userNotFoundText(9)), 1);
        QVERIFY(pictures()->findUserPictureByUserId(9).isNull());
    }

    void refusedOrUndecodable_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("maxPixels");
        QTest::addColumn<bool>("thumbnail");
        QTest::newRow("plain text") << QByteArray("just some text, no image") << DefaultMaxUserPicturePixels << false;
        QTest::newRow("empty") << QByteArray() << DefaultMaxUserPicturePixels << false;
        // 100 x 100 is exactly 10000 pixels, so the limit itself is still allowed; the next row
        // has 20000 and is refused.
        QTest::newRow("at the limit") << encoded(100, 100, "PNG") << qint64(10000) << true;
        QTest::newRow("over the limit") << encoded(200, 100, "PNG") << qint64(10000) << false;
        // 60000 x 60000 is 3,600,000,000 pixels, more than a signed 32-bit integer can hold, so
        // the count must be made in a wider type. The size has to be judged from the header,
        // before memory is taken for the pixels.
        QTest::newRow("huge header, few bytes")
            << engine_test::pngAnnouncing(60000, 60000) << DefaultMaxUserPicturePixels << false;
        // Twenty bytes keep the JPEG start but no complete image, so the format is recognisable
        // and decoding still fails.
        QTest::newRow("truncated JPEG") << encoded(50, 50, "JPEG").left(20) << DefaultMaxUserPicturePixels << false;
    }
    void refusedOrUndecodable()
    {
        QFETCH(QByteArray, data);
        QFETCH(qint64, maxPixels);
        QFETCH(bool, thumbnail);
        QCOMPARE(!makeUserThumbnail(data, maxPixels).isEmpty(), thumbnail);
        // The engine passes its own limit on.
        m_fixture.setMaxUserPicturePixels(maxPixels);
        // The limit reaches the engine when it is opened, so setting it without reopening would
        // leave the old one in force.
        QVERIFY(m_fixture.reopen());
        pictures()->setUserPicture(picture(3, data));
        QCOMPARE(!pictures()->userThumbnailByUserId(3).isEmpty(), thumbnail);
        // The fixture serves the following rows and tests too, and init() sets no limit, so the
        // default is put back here.
        m_fixture.setMaxUserPicturePixels(DefaultMaxUserPicturePixels);
    }

    void setUserPictureDataKeepsCreationTime()
    {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        // The bytes are no image, which does not matter here: storing works without a thumbnail
        // being asked for.
        pictures()->setUserPictureData(1, QByteArray("first"), UserPictureProperties());
        const UserPicture first = pictures()->findUserPictureByUserId(1);
        QVERIFY(first.createdUtcMillis() >= before);
        // A first picture gets one time for both fields.
        QCOMPARE(first.lastModifiedUtcMillis(), first.createdUtcMillis());
        pictures()->setUserPicture(picture(2, QByteArray("old")));
        pictures()->setUserPictureData(2, QByteArray("second"), UserPictureProperties());
        const UserPicture second = pictures()->findUserPictureByUserId(2);
        // The creation time must still be the 5 from picture(), not the time of the second write.
        // Last-modified is taken from the result itself, as its exact value cannot be known; it
        // gets its lower bound further down.
        QCOMPARE(second.toString(),
                 UserPicture(2, QByteArray("second"), UserPictureProperties(), 5, second.lastModifiedUtcMillis())
                     .toString());
        QCOMPARE(second.imageData(), QByteArray("second"));
        QVERIFY(second.lastModifiedUtcMillis() >= before);
        QCOMPARE(pictures()->userPictureLastModifiedUtcMillisByUserId(2), second.lastModifiedUtcMillis());
        // User 3 exists but has no picture, and -1 stands for that.
        QCOMPARE(pictures()->userPictureLastModifiedUtcMillisByUserId(3), qint64(-1));
        QCOMPARE(pictures()->userPictureCount(), qint64(2));
    }

    // Announced whether or not there was a picture; the thumbnail goes too.
    void deletionAlwaysAnnounced()
    {
        pictures()->setUserPicture(picture(1, encoded(10, 10, "PNG")));
        // Makes the engine remember a thumbnail; without this the last check of the test could not
        // show that deletion drops it.
        QVERIFY(!pictures()->userThumbnailByUserId(1).isEmpty());
        pictures()->deleteUserPictureByUserId(1);
        pictures()->deleteUserPictureByUserId(2);
        // Not even the user has to exist: 99 is announced like the others.
        pictures()->deleteUserPictureByUserId(99);
        QCOMPARE(
            m_fixture.recorder().texts(),
            (QStringList {"UserPictureChangedEngineEvent[m_userId=1]", "UserPictureDeletedEngineEvent[m_userId=1]",
                          "UserPictureDeletedEngineEvent[m_userId=2]", "UserPictureDeletedEngineEvent[m_userId=99]"}));
        QVERIFY(pictures()->findUserPictureByUserId(1).isNull());
        QVERIFY(pictures()->userThumbnailByUserId(1).isEmpty());
    }
};

TOLVAR_TEST_CLASS(UserPictureEngineTest)
using UserPictureEngineOverCacheTest = engine_test::OverStorageCache<UserPictureEngineTest>;
TOLVAR_TEST_CLASS(UserPictureEngineOverCacheTest)
#include "tst_user_picture_engine.moc"
