/*
 * Pins the element form of four records (video frame, server health, user session and user to
 * import) and how their serializers treat bad input. Round trips compare the written bytes with a
 * form built element by element, then read them back and compare the texts. Failure tests start
 * from a record with known values and check that a refused read returns false and leaves it
 * unchanged. A log capture runs alongside, because some serializers report a refusal and others
 * stay silent.
 */
#include "client_server_protocol/impl/server_health_serializer.h"
#include "client_server_protocol/impl/svc_video_frame_serializer.h"
#include "client_server_protocol/impl/user_session_info_serializer.h"
#include "client_server_protocol/impl/user_to_import_serializer.h"
#include "element_rows.h"
#include "record_samples.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

using namespace client_server_protocol;
using namespace client_server_protocol_impl;
using protocol_test::Elements;
namespace samples = record_samples;

namespace {

// A frame that a failed read must leave as it was.
SvcVideoFrame untouchedFrame()
{
    // The values differ from those in the rows (sequence number 5, size 640x360), so a field
    // written before the read fails shows up in the text.
    return SvcVideoFrame(1, false, {}, QSize(2, 2));
}

// The expected bytes of a health record full of zeros: eight Int64, three Double and four Int32,
// fifteen elements in that order. The failure rows start from it and spoil one element.
QByteArray zeroHealthForm()
{
    ArgList args;
    for (int i = 0; i < 8; ++i)
        args.appendInt64(0);
    for (int i = 0; i < 3; ++i)
        args.appendDouble(0);
    for (int i = 0; i < 4; ++i)
        args.appendInt32(0);
    return args.toByteArray();
}

UserProperties importProperties()
{
    UserProperties properties;
    properties.setFirstName(QStringLiteral("Olga"));
    properties.setEmailAddress(QStringLiteral("olga@example.org"));
    return properties;
}

// The expected bytes of one user: name, password, status as Int8, admin flag, properties as nested
// bytes, then the rooms to join and the rooms to moderate. The flag, the properties and the room
// ids are fixed here, so the form fits just a user built with the same ones.
QByteArray userToImportForm(const QString &userName, const QString &password, qint8 status)
{
    ArgList args;
    args.appendString(userName);
    args.appendString(password);
    args.appendInt8(status);
    args.appendBool(true);
    args.appendByteArray(importProperties().toByteArray());
    args.appendInt64Vector({7, 8});
    args.appendInt64Vector({8});
    return args.toByteArray();
}

// Flattens a user into one line for comparison. The room lists go in by size alone, so a test that
// cares about the ids has to compare them separately.
QString importText(const UserToImport &user)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
        .arg(user.isNull())
        .arg(user.userName(), user.password(), user.status().name())
        .arg(user.isAdmin())
        .arg(user.properties().toString())
        .arg(QString::number(user.roomIdsToJoin().size()), QString::number(user.roomIdsToModerate().size()));
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row.
class RecordSerializersTest : public QObject {
    Q_OBJECT

private slots:
    void frameRoundTrip()
    {
        test_support::LogCapture capture;
        const SvcVideoFrame frame = samples::svcVideoFrame();
        const QByteArray bytes = SvcVideoFrameSerializer::toByteArray(frame);
        // Three leading elements (sequence number, key frame flag, layer count), three for each of
        // the two layers, and the original size at the end: ten elements.
        QCOMPARE(protocol_test::args(bytes).count(), 3 + 3 * 2 + 1);
        QCOMPARE(bytes, samples::svcVideoFrameForm(frame, 2));
        SvcVideoFrame read;
        QVERIFY(SvcVideoFrameSerializer::fromByteArray(bytes, &read));
        QVERIFY(!read.isNull());
        QCOMPARE(read.toString(), frame.toString());
        QCOMPARE(samples::layersText(read), samples::layersText(frame));

        // A null frame is written as no bytes at all, and no bytes are read as a null frame. The
        // target still holds the sample frame at this point, so the read has to clear it.
        QCOMPARE(SvcVideoFrameSerializer::toByteArray(SvcVideoFrame()), QByteArray());
        QVERIFY(SvcVideoFrameSerializer::fromByteArray(QByteArray(), &read));
        QVERIFY(read.isNull());
        QCOMPARE(read.toString(), SvcVideoFrame().toString());
        QCOMPARE(capture.records().size(), 0);
    }

    void frameLayerCount_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        const SvcVideoFrame two = samples::svcVideoFrame();
        // The count claims five layers, which would take fifteen elements, but just the six of two
        // layers and the size follow.
        QTest::newRow("5 over two layers") << samples::svcVideoFrameForm(two, 5) << false;
        // A count that would reserve gigabytes if it were trusted.
        QTest::newRow("2147483647 over two layers") << samples::svcVideoFrameForm(two, 2147483647) << false;
        const SvcVideoFrame none(5, false, {}, QSize(640, 360));
        // A negative count is read like 0: no layers are taken and the next element is the
        // original size.
        QTest::newRow("-1, then the size") << samples::svcVideoFrameForm(none, -1) << true;
        QTest::newRow("0, then the size") << samples::svcVideoFrameForm(none, 0) << true;
        // The list ends right after the layer count, so the size that must follow the layers can't
        // be read.
        QTest::newRow("no original size") << QByteArray(Elements().int32(5).boolean(false).int32(0)) << false;
        QTest::newRow("no element list") << QByteArray::fromHex("06ff") << false;
        QTest::newRow("a String first") << QByteArray(Elements().string(QStringLiteral("5")).boolean(false).int32(0))
                                        << false;
    }
    // Accepted rows give one and the same frame, with no layers and the size 640x360, so a single
    // expected text serves them. Refused rows must leave the starting frame alone. Neither outcome
    // logs a line.
    void frameLayerCount()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        test_support::LogCapture capture;
        SvcVideoFrame frame = untouchedFrame();
        QCOMPARE(SvcVideoFrameSerializer::fromByteArray(bytes, &frame), ok);
        if (ok) {
            QVERIFY(!frame.isNull());
            QCOMPARE(frame.toString(),
                     QStringLiteral("SvcVideoFrame[m_sequenceNumber=5, m_isKeyFrame=false, m_layers.size()=0, "
                                    "m_originalSize=QSize[640x360]]"));
        } else {
            QCOMPARE(frame.toString(), untouchedFrame().toString());
        }
        QCOMPARE(capture.records().size(), 0);
    }

    void healthRoundTrip()
    {
        test_support::LogCapture capture;
        // Unlike a null frame, a default health record is written in full, as fifteen zeros. It
        // therefore comes back as a record that isn't null.
        const QByteArray zeros = ServerHealthSerializer::toByteArray(TolvarServerHealth());
        QCOMPARE(protocol_test::args(zeros).count(), 15);
        QCOMPARE(zeros, zeroHealthForm());
        TolvarServerHealth read;
        QVERIFY(ServerHealthSerializer::fromByteArray(zeros, &read));
        QVERIFY(!read.isNull());
        QCOMPARE(read.toString(), TolvarServerHealth(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0).toString());

        const TolvarServerHealth sample = samples::serverHealth();
        QVERIFY(ServerHealthSerializer::fromByteArray(ServerHealthSerializer::toByteArray(sample), &read));
        QCOMPARE(read.toString(), sample.toString());
        // Elements after the fifteenth are ignored.
        ArgList sixteen = protocol_test::args(ServerHealthSerializer::toByteArray(sample));
        sixteen.appendString(QStringLiteral("later"));
        // Resetting the target keeps the values of the previous read from satisfying the
        // comparison below.
        read = TolvarServerHealth();
        QVERIFY(ServerHealthSerializer::fromByteArray(sixteen.toByteArray(), &read));
        QCOMPARE(read.toString(), sample.toString());
        QCOMPARE(capture.records().size(), 0);
    }

    void healthFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        ArgList fourteen = protocol_test::args(zeroHealthForm());
        // Index 14 is the fifteenth and last element.
        fourteen.removeAt(14);
        QTest::newRow("fourteen elements")
            << fourteen.toByteArray() << QStringLiteral("Wrong args: \"%1\"").arg(fourteen.toString());
        // Builds a list that still has fifteen elements and the same values but starts with an
        // Int32 instead of an Int64. The first element is dropped, an Int32 zero takes its place,
        // and the other fourteen are copied with their own types.
        ArgList int32Uptime = protocol_test::args(zeroHealthForm());
        int32Uptime.removeAt(0);
        ArgList shifted;
        shifted.appendInt32(0);
        for (int i = 0; i < int32Uptime.count(); ++i) {
            qint64 int64 = 0;
            double real = 0;
            qint32 int32 = 0;
            // A getter returns false when the element has another type, so trying them in turn
            // finds the type to copy. The three cover the types that zeroHealthForm() writes.
            if (int32Uptime.getInt64(i, &int64))
                shifted.appendInt64(int64);
            else if (int32Uptime.getDouble(i, &real))
                shifted.appendDouble(real);
            else if (int32Uptime.getInt32(i, &int32))
                shifted.appendInt32(int32);
        }
        QTest::newRow("uptime as Int32") << shifted.toByteArray()
                                         << QStringLiteral("Wrong args: \"%1\"").arg(shifted.toString());
        // Empty bytes count as a list without elements here and are refused, whereas the frame,
        // session and import serializers read them as a null record.
        QTest::newRow("empty") << QByteArray() << QStringLiteral("Wrong args: \"ArgList[]\"");
        // Bytes that can't be split into elements fail earlier than a wrong list does, and so give
        // a different line.
        QTest::newRow("no element list") << QByteArray::fromHex("08ff") << QStringLiteral("Cannot create args");
    }
    void healthFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        test_support::LogCapture capture;
        // Starts from the non-zero sample, since a target full of zeros couldn't show whether
        // zeros from the refused bytes had been stored.
        TolvarServerHealth health = samples::serverHealth();
        QVERIFY(!ServerHealthSerializer::fromByteArray(bytes, &health));
        QCOMPARE(health.toString(), samples::serverHealth().toString());
        // Exactly one line is expected, which also makes first() below valid.
        QCOMPARE(capture.messages(), QStringList {line});
        const test_support::CapturedLog record = capture.records().first();
        QCOMPARE(record.type, QtCriticalMsg);
        QVERIFY2(record.file.endsWith(QLatin1String("client_server_protocol/impl/server_health_serializer.cpp")),
                 qPrintable(record.file));
        // The whole signature is compared, so renaming the function or changing its parameters
        // means changing this text too.
        QCOMPARE(record.function,
                 QStringLiteral("static bool client_server_protocol::ServerHealthSerializer::fromByteArray(const "
                                "QByteArray&, TolvarServerHealth*)"));
    }

    void sessionInfoForm()
    {
        test_support::LogCapture capture;
        const UserSessionInfo info = samples::userSessionInfo('\x5a');
        const QByteArray bytes = UserSessionInfoSerializer::toByteArray(info);
        QCOMPARE(bytes, samples::userSessionInfoForm(info));
        quint32 address = 0;
        QVERIFY(protocol_test::args(bytes).getUInt32(2, &address));
        // The address is one number with the first part in the highest byte: 10 * 16777216 + 1 =
        // 167772161, which the text shows as 10.0.0.1.
        QCOMPARE(address, quint32(167772161));
        UserSessionInfo read;
        QVERIFY(UserSessionInfoSerializer::fromByteArray(bytes, &read));
        QCOMPARE(read.toString(), info.toString());
        QVERIFY(read.toString().contains(QLatin1String("m_clientIpV4Address=10.0.0.1")));

        const UserSessionInfoList infos {info, samples::userSessionInfo('\x01', 0xC0A80001)};
        UserSessionInfoList readList;
        QVERIFY(UserSessionInfoSerializer::fromByteArray(UserSessionInfoSerializer::toByteArray(infos), &readList));
        QCOMPARE(readList.size(), 2);
        QCOMPARE(readList.at(1).toString(), infos.at(1).toString());
        QCOMPARE(UserSessionInfoSerializer::toByteArray(UserSessionInfo()), QByteArray());
        // The target holds a filled session from the read above; empty bytes must turn it into a
        // null one without logging.
        QVERIFY(UserSessionInfoSerializer::fromByteArray(QByteArray(), &read));
        QVERIFY(read.isNull());
        QCOMPARE(capture.records().size(), 0);

        // An unknown system takes the fallback; the record stands.
        ArgList unknownSystem = protocol_test::args(bytes);
        // The system is the fourth and last element, so removing index 3 and appending puts the
        // new value in the same place. 9 has the right type, Int8, but stands for no known system.
        unknownSystem.removeAt(3);
        unknownSystem.appendInt8(9);
        QVERIFY(UserSessionInfoSerializer::fromByteArray(unknownSystem.toByteArray(), &read));
        QCOMPARE(read.clientOsType(), ClientOsType(ClientOsType::Unknown));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Unexpected intValue: 9")});
    }

    void sessionInfoFailures()
    {
        test_support::LogCapture capture;
        const UserSessionInfo start = samples::userSessionInfo('\x33');
        UserSessionInfo info = start;
        // The third element is an Int32 although the address is read as UInt32. The value 1 would
        // fit both, so it is the type of the element that causes the refusal.
        QVERIFY(
            !UserSessionInfoSerializer::fromByteArray(Elements().bytes(QByteArray(16, 'x')).int64(1).int32(1), &info));
        QCOMPARE(info.toString(), start.toString());
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Cannot read quint32 by index 2")});
        QVERIFY2(capture.records().first().file.endsWith(
                     QLatin1String("client_server_protocol/impl/user_session_info_serializer.cpp")),
                 qPrintable(capture.records().first().file));

        // The comparison below covers the whole captured log, so the line of the first failure has
        // to go.
        capture.clear();
        UserSessionInfoList list {start};
        // A list holds each session as a nested ByteArray, so a String at index 0 stops the read
        // at once. The caller's list keeps its single entry.
        QVERIFY(!UserSessionInfoSerializer::fromByteArray(Elements().string(QStringLiteral("x")), &list));
        QCOMPARE(list.size(), 1);
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Cannot read QByteArray by index 0")});
    }

    void importListRoundTrip()
    {
        test_support::LogCapture capture;
        // One user has the fields filled; the other leaves the password, the properties and both
        // room lists empty, so that empty values are shown to survive as well.
        const UserToImportList users {
            UserToImport(QStringLiteral("olga"), QStringLiteral("first-pw"), UserStatus::Active, true,
                         importProperties(), {7, 8}, {8}),
            UserToImport(QStringLiteral("piet"), QString(), UserStatus::Suspended, false, UserProperties(), {}, {})};
        const QByteArray bytes = UserToImportSerializer::toByteArray(users);
        QCOMPARE(protocol_test::args(bytes).count(), 2);
        QByteArray first;
        QVERIFY(protocol_test::args(bytes).getByteArray(0, &first));
        // UserStatus::Active is written as the Int8 value 0.
        QCOMPARE(first, userToImportForm(QStringLiteral("olga"), QStringLiteral("first-pw"), 0));

        // Starts with one entry: a reader that appended to the list would end up with three users
        // instead of two.
        UserToImportList read {UserToImport()};
        QVERIFY(UserToImportSerializer::fromByteArray(bytes, &read));
        QCOMPARE(read.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!read.at(i).isNull());
            QCOMPARE(importText(read.at(i)), importText(users.at(i)));
        }
        // importText() compares just the number of rooms, so the ids are checked here.
        QCOMPARE(read.at(0).roomIdsToJoin(), QVector<qint64>({7, 8}));
        QCOMPARE(read.at(0).roomIdsToModerate(), QVector<qint64>({8}));

        QCOMPARE(UserToImport().toByteArray(), QByteArray());
        // Copies a filled user, so that the null result must come from reading the empty bytes.
        UserToImport one = users.at(0);
        QVERIFY(UserToImportSerializer::fromByteArray(QByteArray(), &one));
        QVERIFY(one.isNull());
        QVERIFY(UserToImportSerializer::fromByteArray(QByteArray(), &read));
        QVERIFY(read.isEmpty());
        QCOMPARE(capture.records().size(), 0);
    }

    // The column "whole" picks the reader: true hands the bytes to the one for a list of users,
    // false to the one for a single user.
    void importListFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("whole");
        QTest::newRow("no element list") << QByteArray::fromHex("18ffffff") << true;
        QTest::newRow("a String first") << QByteArray(Elements().string(QStringLiteral("olga"))) << true;
        // A user has seven elements. This one is well formed up to the sixth and lacks the rooms
        // to moderate, and that one bad record makes the whole list fail.
        QTest::newRow("a record of six elements") << QByteArray(Elements().bytes(Elements()
                                                                                     .string(QStringLiteral("olga"))
                                                                                     .string(QStringLiteral("pw"))
                                                                                     .int8(0)
                                                                                     .boolean(true)
                                                                                     .bytes(QByteArray())
                                                                                     .bytes(QByteArray())))
                                                  << true;
        QTest::newRow("one record, status as Int32")
            << QByteArray(Elements().string(QStringLiteral("olga")).string(QStringLiteral("pw")).int32(0)) << false;
    }
    void importListFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, whole);
        test_support::LogCapture capture;
        // Both branches start from this user and expect to find it again after the refusal.
        const UserToImport start(QStringLiteral("keep"), QString(), UserStatus::Active, false, UserProperties(), {},
                                 {});
        if (whole) {
            UserToImportList list {start};
            QVERIFY(!UserToImportSerializer::fromByteArray(bytes, &list));
            QCOMPARE(list.size(), 1);
            QCOMPARE(importText(list.first()), importText(start));
        } else {
            UserToImport one = start;
            QVERIFY(!UserToImportSerializer::fromByteArray(bytes, &one));
            QCOMPARE(importText(one), importText(start));
        }
        // The import serializer refuses without logging, unlike those for health and sessions.
        QCOMPARE(capture.records().size(), 0);
    }
};

TOLVAR_TEST_CLASS(RecordSerializersTest)
#include "tst_record_serializers.moc"
