/*
 * Pins down the numeric values behind issue types and statuses, and the byte and text forms of a
 * meeting time. The numbers and bytes are compared literally, so renumbering a value or changing
 * the layout makes a test fail. For the byte form, a data slot lists inputs with the expected
 * fields, and one check slot reads them under a log capture and writes the well-formed ones back.
 */
#include "persistent_data_entities/date_time_duration.h"
#include "persistent_data_entities/issue_status.h"
#include "persistent_data_entities/issue_type.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTest>

namespace {

// Two digits make one byte, so the 32-digit rows below give the 16 bytes of a complete duration.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

class TextMessageEnumsTest : public QObject {
    Q_OBJECT

private slots:
    void valueLists()
    {
        QVector<int> types;
        for (IssueType t : IssueType::values())
            types.append(t.value());
        QCOMPARE(types, (QVector<int> {1, 2, 3, 4, 5, 6, 7}));
        // Comparing addresses shows that values() returns a reference to one lasting list and does
        // not build a new one per call.
        QCOMPARE(&IssueType::values(), &IssueType::values());

        QVector<int> statuses;
        for (IssueStatus s : IssueStatus::values())
            statuses.append(s.value());
        // The status numbers have a gap: 6 is not among them, so a status cannot be derived by
        // counting positions in the list.
        QCOMPARE(statuses, (QVector<int> {1, 2, 3, 4, 5, 7}));
    }

    void issueStatusHash()
    {
        // With seed 0 the hash is the number itself, 5 for Done. With seed 1 it is 4, which is 5
        // xor 1, so the seed really takes part.
        QCOMPARE(qHash(IssueStatus(IssueStatus::Done), 0), 5u);
        QCOMPARE(qHash(IssueStatus(IssueStatus::Done), 1), 4u);
        QCOMPARE(qHash(IssueStatus(IssueStatus::Declined), 0xffu), qHash(7, 0xffu));
        QHash<IssueStatus, int> byStatus;
        byStatus.insert(IssueStatus::Done, 1);
        byStatus.insert(IssueStatus::Backlog, 2);
        // Done is already a key, so this insert replaces its value 1 with 3 and the size stays at
        // 2.
        byStatus.insert(IssueStatus::Done, 3);
        QCOMPARE(byStatus.size(), 2);
        QCOMPARE(byStatus.value(IssueStatus::Done), 3);
    }

    // A valid form is either empty, meaning null, or exactly 16 bytes: the start and then the
    // duration, both as little-endian signed 64-bit numbers. Any other length gives a null value
    // and one critical log line.
    void durationBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<bool>("logs");
        QTest::newRow("empty") << QByteArray() << true << qint64(0) << qint64(0) << false;
        QTest::newRow("1 and 2") << hex("01000000000000000200000000000000") << false << qint64(1) << qint64(2) << false;
        // Sixteen zero bytes are a real value with start 0 and duration 0; only the empty form
        // stands for null.
        QTest::newRow("zeros are not null") << QByteArray(16, '\0') << false << qint64(0) << qint64(0) << false;
        // Eight ff bytes read as -1. The bytes 00 e4 0b 54 02 read from the low end are
        // 0x02540be400, which is 10000000000 and needs more than 32 bits.
        QTest::newRow("negative") << hex("ffffffffffffffff00e40b5402000000") << false << qint64(-1)
                                  << qint64(10000000000LL) << false;
        QTest::newRow("15 bytes") << QByteArray(15, '\1') << true << qint64(0) << qint64(0) << true;
        QTest::newRow("17 bytes") << QByteArray(17, '\1') << true << qint64(0) << qint64(0) << true;
        QTest::newRow("8 bytes") << QByteArray(8, '\1') << true << qint64(0) << qint64(0) << true;
    }
    void durationBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, isNull);
        QFETCH(qint64, start);
        QFETCH(qint64, duration);
        QFETCH(bool, logs);

        // The capture has to exist before the bytes are read, or the log line would be missed.
        test_support::LogCapture capture;
        const DateTimeDuration value = DateTimeDuration::fromByteArray(bytes);
        QCOMPARE(value.isNull(), isNull);
        QCOMPARE(value.dateTimeUtcMillis(), start);
        QCOMPARE(value.durationMillis(), duration);
        if (logs) {
            QCOMPARE(capture.messages(),
                     QStringList {QStringLiteral("Wrong serializedForm.length() %1").arg(bytes.length())});
            QCOMPARE(capture.records().first().type, QtCriticalMsg);
        } else {
            // For the empty row this also shows that a null value is written as no bytes at all.
            QVERIFY(capture.records().isEmpty());
            // Every valid form is written back unchanged.
            QCOMPARE(value.toByteArray(), bytes);
        }
    }

    void durationEqualityAndText()
    {
        QVERIFY(DateTimeDuration() == DateTimeDuration());
        // Both sides report start 0 and duration 0, so the null flag alone makes them differ.
        QVERIFY(DateTimeDuration() != DateTimeDuration(0, 0));
        QVERIFY(DateTimeDuration(1, 2) == DateTimeDuration(1, 2));
        QVERIFY(DateTimeDuration(1, 2) != DateTimeDuration(1, 3));
        QCOMPARE(DateTimeDuration().toDebugString(), QStringLiteral("DateTimeDuration[Null]"));
        const qint64 start = 1700000000000LL;
        // The readable date depends on the local time zone and on Qt's text format, so the
        // expected string is computed at run time and not written out.
        QCOMPARE(DateTimeDuration(start, 3600000).toDebugString(),
                 QStringLiteral("DateTimeDuration[m_dateTimeUtcMillis=1700000000000 (%1), m_durationMillis=3600000]")
                     .arg(QDateTime::fromMSecsSinceEpoch(start).toString(Qt::TextDate)));
        QVERIFY(DateTimeDuration(0, 0).toDebugString() != DateTimeDuration().toDebugString());
    }
};

TOLVAR_TEST_CLASS(TextMessageEnumsTest)
#include "tst_text_message_enums.moc"
