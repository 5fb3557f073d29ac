/*
 * Checks two stored forms that record what users have read. TextMessageReadTimestamps is a map
 * from user id to time, written as bare 16-byte records, and its reader drops an incomplete tail
 * without a message. UnreadTextMessagesSummary is written as an ArgList with a user id followed by
 * pairs of a room id and a vector of message ids, and damage there gives a null summary and one
 * critical message. The LogCapture in the reading tests tells the silent case from the reported
 * one.
 */
#include "persistent_data_entities/text_message_read_timestamps.h"
#include "persistent_data_entities/unread_text_messages_summary.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/arg_list.h"

#include <QTest>
#include <QtEndian>

using Timestamps = QMap<qint64, qint64>;

Q_DECLARE_METATYPE(UnreadTextMessagesSummary)

namespace {

QByteArray int64Bytes(qint64 value)
{
    // The buffer may start uninitialized because all 8 bytes are written on the next line. The
    // value 1000 becomes e8 03 followed by six zero bytes.
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian<qint64>(value, bytes.data());
    return bytes;
}

} // namespace

class ReadTimestampsTest : public QObject {
    Q_OBJECT

private slots:
    void rawForm_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Timestamps>("expected");
        // A record is the user id and then the time, 8 bytes each, so anything short of 16 bytes
        // holds no record.
        const QByteArray record5 = int64Bytes(5) + int64Bytes(1000);
        QTest::newRow("empty") << QByteArray() << Timestamps {};
        QTest::newRow("one record") << record5 << Timestamps {{5, 1000}};
        QTest::newRow("one record and 7 spare bytes") << record5 + QByteArray(7, '\x7f') << Timestamps {{5, 1000}};
        QTest::newRow("a user id alone") << int64Bytes(5) << Timestamps {};
        QTest::newRow("15 bytes") << record5.left(15) << Timestamps {};
        QTest::newRow("repeated user keeps the later time")
            << record5 + int64Bytes(5) + int64Bytes(2000) << Timestamps {{5, 2000}};
        // The map sorts by signed user id, so -4 comes before 9.
        QTest::newRow("descending users come out ascending")
            << int64Bytes(9) + int64Bytes(1) + int64Bytes(-4) + int64Bytes(2) << Timestamps {{-4, 2}, {9, 1}};
    }
    void rawForm()
    {
        QFETCH(QByteArray, bytes);
        // The alias is needed here: the comma in the full QMap type would split the arguments of
        // this macro.
        QFETCH(Timestamps, expected);
        test_support::LogCapture capture;
        const TextMessageReadTimestamps timestamps = TextMessageReadTimestamps::fromByteArray(bytes);
        // The cast views the object as its plain map, so that both sides of the comparison have
        // the same type.
        QCOMPARE(static_cast<const Timestamps &>(timestamps), expected);
        QVERIFY(capture.records().isEmpty());
        QCOMPARE(TextMessageReadTimestamps::fromByteArray(timestamps.toByteArray()), timestamps);
    }

    void writesRecordsInUserOrder()
    {
        TextMessageReadTimestamps timestamps;
        QVERIFY(timestamps.toByteArray().isEmpty());
        // User 7 is inserted first but written second, because the bytes follow the key order of
        // the map and not the order of insertion.
        timestamps.insert(7, 70);
        timestamps.insert(5, 1000);
        QCOMPARE(timestamps.toByteArray(), int64Bytes(5) + int64Bytes(1000) + int64Bytes(7) + int64Bytes(70));
    }

    void text()
    {
        QCOMPARE(TextMessageReadTimestamps().toString(), QStringLiteral("TextMessageReadTimestamps[]"));
        const TextMessageReadTimestamps timestamps {{7, 2000}, {5, 1000}};
        QCOMPARE(timestamps.toString(), QStringLiteral("TextMessageReadTimestamps[5:1000, 7:2000]"));
    }

    void summaryRoundTrip_data()
    {
        QTest::addColumn<UnreadTextMessagesSummary>("summary");
        QTest::newRow("null") << UnreadTextMessagesSummary();
        // A user with no unread messages is not the null summary: it still has a user id to write.
        QTest::newRow("nothing unread") << UnreadTextMessagesSummary(4, {});
        // Covers ids out of order, a negative room id and a room with an empty set, which must
        // survive the round trip as an entry.
        QTest::newRow("two rooms") << UnreadTextMessagesSummary(
            4, {{2, FlatSet<qint64> {30, 10}}, {-1, FlatSet<qint64> {5}}, {8, FlatSet<qint64> {}}});
    }
    void summaryRoundTrip()
    {
        QFETCH(UnreadTextMessagesSummary, summary);
        test_support::LogCapture capture;
        const QByteArray bytes = summary.toByteArray();
        // Empty bytes stand for the null summary and for nothing else, so they must appear exactly
        // when isNull is true.
        QCOMPARE(bytes.isEmpty(), summary.isNull());
        QCOMPARE(UnreadTextMessagesSummary::fromByteArray(bytes), summary);
        QVERIFY(capture.records().isEmpty());
    }

    void summaryForms()
    {
        const UnreadTextMessagesSummary empty(4, {});
        ArgList single;
        single.appendInt64(4);
        QCOMPARE(empty.toByteArray(), single.toByteArray());
        QVERIFY(!empty.isNull());
        QCOMPARE(empty.unreadTextMessageCount(), 0);
        QCOMPARE(UnreadTextMessagesSummary().unreadTextMessageCount(), 0);

        ArgList args;
        args.appendInt64(4);
        args.appendInt64(1);
        // The ids are neither sorted nor unique here, unlike in a set. Reading turns 9, 3, 3 into
        // 3, 9.
        args.appendInt64Vector({9, 3, 3});
        args.appendInt64(2);
        args.appendInt64Vector({7});
        const UnreadTextMessagesSummary read = UnreadTextMessagesSummary::fromByteArray(args.toByteArray());
        QVERIFY(!read.isNull());
        QCOMPARE(read.userId(), 4);
        QCOMPARE(read.roomIdToUnreadTextMessageIds().value(1).vector(), (QVector<qint64> {3, 9}));
        // Room 1 has two distinct ids and room 2 has one; the repeated 3 is not counted twice.
        QCOMPARE(read.unreadTextMessageCount(), 3);
    }

    void damagedSummary_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("logLine");
        // Elements are read by exact type, so an Int32 does not pass for a 64-bit id. The index in
        // the expected message counts from the user id at 0, which puts the first room id at 1 and
        // its vector at 2.
        ArgList int32Second;
        int32Second.appendInt64(4);
        int32Second.appendInt32(1);
        QTest::newRow("Int32 as room id")
            << int32Second.toByteArray() << QStringLiteral("\"Cannot read qint64 by index 1\"");
        ArgList roomWithoutVector;
        roomWithoutVector.appendInt64(4);
        roomWithoutVector.appendInt64(1);
        QTest::newRow("room id without its vector")
            << roomWithoutVector.toByteArray() << QStringLiteral("\"Cannot read QVector<qint64> by index 2\"");
        QTest::newRow("not an ArgList") << QByteArray("\xff", 1)
                                        << QStringLiteral("\"Cannot create ArgList from QByteArray\"");
        ArgList int32User;
        int32User.appendInt32(4);
        QTest::newRow("user id of another type")
            << int32User.toByteArray() << QStringLiteral("\"Cannot read qint64 by index 0\"");
    }
    void damagedSummary()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, logLine);
        test_support::LogCapture capture;
        // One bad element discards the whole summary, even when the user id before it could be
        // read.
        QVERIFY(UnreadTextMessagesSummary::fromByteArray(bytes).isNull());
        // Comparing the full list also shows that reading stops at the first error, with no
        // further messages. The inner quotes are part of the logged text.
        QCOMPARE(capture.messages(), QStringList {logLine});
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
    }
};

TOLVAR_TEST_CLASS(ReadTimestampsTest)
#include "tst_read_timestamps.moc"
