#include "persistent_data_entities/date_time_duration.h"
#include "persistent_data_entities/issue_status.h"
#include "persistent_data_entities/issue_type.h"
#include "persistent_data_entities/room_type.h"
#include "persistent_data_entities/text_markup_type.h"
#include "persistent_data_entities/text_message_priority.h"
#include "persistent_data_entities/text_message_type.h"
#include "enum_probe.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTest>

namespace {

const EnumTable &enumTable()
{
    static const EnumTable table{
        {QStringLiteral("TextMessageType"), enumOperations<TextMessageType>()},
        {QStringLiteral("TextMarkupType"), enumOperations<TextMarkupType>()},
        {QStringLiteral("TextMessagePriority"), enumOperations<TextMessagePriority>()},
        {QStringLiteral("IssueType"), enumOperations<IssueType>()},
        {QStringLiteral("IssueStatus"), enumOperations<IssueStatus>()},
        {QStringLiteral("RoomType"), enumOperations<RoomType>()},
    };
    return table;
}

EnumProbe probeFromInt(const QString &enumClass, int input)
{
    Q_ASSERT(enumTable().contains(enumClass));
    return enumTable().value(enumClass).fromInt(input);
}

QString nameOfRaw(const QString &enumClass, int raw)
{
    Q_ASSERT(enumTable().contains(enumClass));
    return enumTable().value(enumClass).nameOfRaw(raw);
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

class TextMessageEnumsTest : public QObject {
    Q_OBJECT

private slots:
    void fromInt_data()
    {
        QTest::addColumn<QString>("enumClass");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<bool>("logs");

        const QString tt = QStringLiteral("TextMessageType");
        QTest::newRow("type 1") << tt << 1 << 0 << "Regular" << true;
        QTest::newRow("type 255") << tt << 255 << 0 << "Regular" << true;
        QTest::newRow("type 768") << tt << 768 << 0 << "Regular" << true;

        const QString mt = QStringLiteral("TextMarkupType");
        QTest::newRow("markup 0") << mt << 0 << 1 << "TextPlain" << true;
        QTest::newRow("markup 6") << mt << 6 << 1 << "TextPlain" << true;
        QTest::newRow("markup 257 (low byte 1)") << mt << 257 << 1 << "TextPlain" << true;

        const QString pr = QStringLiteral("TextMessagePriority");
        QTest::newRow("priority -1 (missing key)") << pr << -1 << 3 << "Normal" << true;
        QTest::newRow("priority 6") << pr << 6 << 3 << "Normal" << true;

        const QString it = QStringLiteral("IssueType");
        QTest::newRow("issue type 0") << it << 0 << 1 << "Task" << true;
        QTest::newRow("issue type 8") << it << 8 << 1 << "Task" << true;

        const QString is = QStringLiteral("IssueStatus");
        QTest::newRow("issue status 6 (gap)") << is << 6 << 1 << "Backlog" << true;
        QTest::newRow("issue status 0") << is << 0 << 1 << "Backlog" << true;
        QTest::newRow("issue status -1") << is << -1 << 1 << "Backlog" << true;

        const QString rt = QStringLiteral("RoomType");
        QTest::newRow("room type 2") << rt << 2 << 0 << "Private" << true;
        QTest::newRow("room type 256 (low byte 0)") << rt << 256 << 0 << "Private" << true;
    }
    void fromInt()
    {
        QFETCH(QString, enumClass);
        QFETCH(int, input);
        QFETCH(int, expected);
        QFETCH(QString, expectedName);
        QFETCH(bool, logs);

        test_support::LogCapture capture;
        const EnumProbe probe = probeFromInt(enumClass, input);
        QCOMPARE(probe.value, expected);
        QCOMPARE(probe.name, expectedName);
        if (logs) {
            QCOMPARE(capture.records().size(), 1);
            QCOMPARE(capture.records().first().type, QtCriticalMsg);
            QCOMPARE(capture.records().first().message, QStringLiteral("Unexpected value: %1").arg(input));
        } else {
            QCOMPARE(capture.records().size(), 0);
        }
    }

    void nameOfBadNumber_data()
    {
        QTest::addColumn<QString>("enumClass");
        QTest::addColumn<int>("raw");
        QTest::newRow("TextMarkupType 9") << "TextMarkupType" << 9;
        QTest::newRow("TextMessageType 3") << "TextMessageType" << 3;
        QTest::newRow("TextMessagePriority 6") << "TextMessagePriority" << 6;
        QTest::newRow("IssueType 0") << "IssueType" << 0;
        QTest::newRow("IssueStatus 6") << "IssueStatus" << 6;
        QTest::newRow("RoomType -3") << "RoomType" << -3;
    }
    void nameOfBadNumber()
    {
        QFETCH(QString, enumClass);
        QFETCH(int, raw);
        test_support::LogCapture capture;
        QCOMPARE(nameOfRaw(enumClass, raw), QString::number(raw));
        QCOMPARE(capture.messages(), QStringList{QStringLiteral("Unexpected m_value: %1").arg(raw)});
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
    }

    void valueLists()
    {
        QVector<int> types;
        for (IssueType t : IssueType::values())
            types.append(t.value());
        QCOMPARE(types, (QVector<int>{1, 2, 3, 4, 5, 6, 7}));
        QCOMPARE(&IssueType::values(), &IssueType::values());

        QVector<int> statuses;
        for (IssueStatus s : IssueStatus::values())
            statuses.append(s.value());
        QCOMPARE(statuses, (QVector<int>{1, 2, 3, 4, 5, 7}));
    }

    void issueStatusHash()
    {
        QCOMPARE(qHash(IssueStatus(IssueStatus::Done), 0), 5u);
        QCOMPARE(qHash(IssueStatus(IssueStatus::Done), 1), 4u);
        QCOMPARE(qHash(IssueStatus(IssueStatus::Declined), 0xffu), qHash(7, 0xffu));
        QHash<IssueStatus, int> byStatus;
        byStatus.insert(IssueStatus::Done, 1);
        byStatus.insert(IssueStatus::Backlog, 2);
        byStatus.insert(IssueStatus::Done, 3);
        QCOMPARE(byStatus.size(), 2);
        QCOMPARE(byStatus.value(IssueStatus::Done), 3);
    }

    void durationBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<bool>("logs");
        QTest::newRow("empty") << QByteArray() << true << qint64(0) << qint64(0) << false;
        QTest::newRow("1 and 2") << hex("01000000000000000200000000000000") << false << qint64(1) << qint64(2)
                                 << false;
        QTest::newRow("zeros are not null") << QByteArray(16, '\0') << false << qint64(0) << qint64(0) << false;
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

        test_support::LogCapture capture;
        const DateTimeDuration value = DateTimeDuration::fromByteArray(bytes);
        QCOMPARE(value.isNull(), isNull);
        QCOMPARE(value.dateTimeUtcMillis(), start);
        QCOMPARE(value.durationMillis(), duration);
        if (logs) {
            QCOMPARE(capture.messages(),
                     QStringList{QStringLiteral("Wrong serializedForm.length() %1").arg(bytes.length())});
            QCOMPARE(capture.records().first().type, QtCriticalMsg);
        } else {
            QVERIFY(capture.records().isEmpty());
            // Every valid form is written back unchanged.
            QCOMPARE(value.toByteArray(), bytes);
        }
    }

    void durationEqualityAndText()
    {
        QVERIFY(DateTimeDuration() == DateTimeDuration());
        QVERIFY(DateTimeDuration() != DateTimeDuration(0, 0));
        QVERIFY(DateTimeDuration(1, 2) == DateTimeDuration(1, 2));
        QVERIFY(DateTimeDuration(1, 2) != DateTimeDuration(1, 3));
        QCOMPARE(DateTimeDuration().toDebugString(), QStringLiteral("DateTimeDuration[Null]"));
        const qint64 start = 1700000000000LL;
        QCOMPARE(DateTimeDuration(start, 3600000).toDebugString(),
                 QStringLiteral("DateTimeDuration[m_dateTimeUtcMillis=1700000000000 (%1), m_durationMillis=3600000]")
                     .arg(QDateTime::fromMSecsSinceEpoch(start).toString(Qt::TextDate)));
        QVERIFY(DateTimeDuration(0, 0).toDebugString() != DateTimeDuration().toDebugString());
    }
};

TOLVAR_TEST_CLASS(TextMessageEnumsTest)
#include "tst_text_message_enums.moc"
