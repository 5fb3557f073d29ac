/*
 * Checks a user's picture and its properties, which hold no data: whatever bytes they are read
 * from, they write nothing back. The picture's text form gives the size of the image but none of
 * its content. A default picture is null, with zero ids and times and no image.
 */
#include "persistent_data_entities/user_picture.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

class UserPictureTest : public QObject {
    Q_OBJECT

private slots:
    // None of the rows influences the result, not even the well-formed map, so content read here
    // is lost when the properties are written again.
    void propertiesIgnoreTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not an ArgMap") << QByteArray("\xff\x01\x02", 3);
        QTest::newRow("an ArgMap with a key") << QByteArray::fromHex("0401001802000000010101");
    }
    void propertiesIgnoreTheirBytes()
    {
        QFETCH(QByteArray, bytes);
        // Bytes that are no map must not be reported either, because they are not evaluated.
        test_support::LogCapture capture;
        const UserPictureProperties properties = UserPictureProperties::fromByteArray(bytes);
        QVERIFY(properties.toByteArray().isEmpty());
        QCOMPARE(properties.toString(), QStringLiteral("UserPictureProperties[]"));
        QVERIFY(capture.records().isEmpty());
    }

    void text()
    {
        QCOMPARE(UserPicture().toString(), QStringLiteral("UserPicture[Null]"));
        // The length is passed explicitly and counts the leading byte 0x89 plus 17 characters,
        // which gives the 18 expected in the text below.
        const QByteArray image("\x89PNG-secret-pixels", 18);
        const UserPicture picture(42, image, UserPictureProperties(), 1000, 2000);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.userId(), 42);
        QCOMPARE(picture.imageData(), image);
        QCOMPARE(picture.createdUtcMillis(), 1000);
        QCOMPARE(picture.lastModifiedUtcMillis(), 2000);
        const QString text = picture.toString();
        QCOMPARE(text, QStringLiteral("UserPicture[m_userId=42, m_imageData.length()=18, "
                                      "m_properties=UserPictureProperties[], m_createdUtcMillis=1000, "
                                      "m_lastModifiedUtcMillis=2000]"));
        // States the rule apart from the exact format: image content must not get into the text,
        // which may end up in a log.
        QVERIFY(!text.contains(QStringLiteral("secret")));
    }

    void nullPicture()
    {
        const UserPicture picture;
        QVERIFY(picture.isNull());
        QCOMPARE(picture.userId(), 0);
        QVERIFY(picture.imageData().isEmpty());
        QCOMPARE(picture.createdUtcMillis(), 0);
    }
};

TOLVAR_TEST_CLASS(UserPictureTest)
#include "tst_user_picture.moc"
