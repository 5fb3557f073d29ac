/*
 * Checks how the properties of a message are stored as a map of nine numbered keys and how they
 * are read back. Writing always puts in all nine keys, while reading is lenient: an absent,
 * mistyped or unknown key is passed over silently, and a damaged value costs only its own field.
 * The tests build a map with one key altered, turn it into bytes, read it and compare the result
 * with the defaults or with the full set from fullProperties(). A log capture around the read
 * tells silent fallbacks from reported ones, so the exact log lines are part of the expected
 * behaviour.
 */
#include "persistent_data_entities/text_message_properties.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/arg_map.h"

#include <QTest>

// Qt Test stores data columns as QVariant, which needs these types to be known to the meta-type
// system. The macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TextMessageProperties)
Q_DECLARE_METATYPE(TextMessagePriority)

namespace {

// Gives all nine fields a value other than the default, so a key lost in writing or reading shows
// up as a difference. keyElementTypes() expects the numbers chosen here.
TextMessageProperties fullProperties()
{
    TextMessageProperties properties;
    properties.setPriority(TextMessagePriority::Blocker);
    properties.setLastEditedUtcMillis(1700000000123LL);
    properties.setTextMessageReadTimestamps({{3, 30}, {9, 90}});
    properties.setIssueType(IssueType::MergeRequest);
    properties.setIssueStatus(IssueStatus::Declined);
    // The repeated 8 and the unsorted order are deliberate test input: the list has to come back
    // neither sorted nor freed of duplicates.
    properties.setIssueAssignees({8, 2, 8});
    properties.setDateTimeDuration(DateTimeDuration(1700000000000LL, 1800000));
    properties.setRepliedToTextMessageId(77);
    properties.userReactions().setUserReaction(3, QStringLiteral("\U0001F600"), 10);
    properties.userReactions().setUserReaction(4, QStringLiteral("\U0001F600"), 20);
    properties.userReactions().setUserReaction(5, QStringLiteral("+1"), 30);
    return properties;
}

// Parses the written bytes as a plain map, so a test can look at single keys or alter one without
// going through the properties class.
ArgMap mapOf(const TextMessageProperties &properties)
{
    ArgMap map;
    // The call stays outside Q_ASSERT because the macro drops its argument in release builds, and
    // the parsing would vanish with it. Q_UNUSED then keeps the variable from causing a warning
    // there.
    const bool parsed = ArgMap::fromByteArray(properties.toByteArray(), &map);
    Q_ASSERT(parsed);
    Q_UNUSED(parsed)
    return map;
}

} // namespace

class TextMessagePropertiesTest : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<TextMessageProperties>("properties");
        QTest::newRow("default") << TextMessageProperties();
        QTest::newRow("every field set") << fullProperties();
        // Both fields are set to zeros that differ from their defaults, a null duration and the id
        // -1. Treating zero as not set would fail this row.
        TextMessageProperties zeroMeeting;
        zeroMeeting.setDateTimeDuration(DateTimeDuration(0, 0));
        zeroMeeting.setRepliedToTextMessageId(0);
        QTest::newRow("meeting (0, 0) is not null") << zeroMeeting;
    }
    void roundTrip()
    {
        QFETCH(TextMessageProperties, properties);
        // The capture starts before toByteArray(), so neither writing nor reading may log
        // anything.
        test_support::LogCapture capture;
        const QByteArray bytes = properties.toByteArray();
        ArgList list;
        QVERIFY(ArgList::fromByteArray(bytes, &list));
        // A map is stored as a flat list with key and value in turn, so nine keys give 18
        // elements.
        QCOMPARE(list.count(), 2 * 9); // every key, defaults included
        const TextMessageProperties read = TextMessageProperties::fromByteArray(bytes);
        QCOMPARE(read, properties);
        // Comparing the bytes as well shows that writing is stable: reading and writing again
        // yields the same form.
        QCOMPARE(read.toByteArray(), bytes);
        // The shortcut that reads only the timestamps has to agree with the full read on the same
        // bytes.
        QCOMPARE(TextMessageProperties::readTimestampsFromByteArray(bytes), properties.textMessageReadTimestamps());
        QVERIFY(capture.records().isEmpty());
    }

    void keyElementTypes()
    {
        // The second argument of a getter is the fallback for a missing or mistyped key. It is -9
        // for the numbers, a value not stored here, so a wrong element type cannot pass unnoticed.
        const ArgMap map = mapOf(fullProperties());
        QCOMPARE(map.getInt8(1, -9), qint8(0));
        QCOMPARE(map.getInt64(2, -9), 1700000000123LL);
        // Two timestamps take 32 bytes, 16 for each pair of user id and time.
        QCOMPARE(map.getByteArray(3, {}).size(), 32);
        QCOMPARE(map.getInt8(4, -9), qint8(7));
        QCOMPARE(map.getInt8(5, -9), qint8(7));
        QCOMPARE(map.getInt64Vector(6, {}), (QVector<qint64> {8, 2, 8})); // kept as given
        QCOMPARE(map.getByteArray(7, {}).size(), 16);
        QCOMPARE(map.getInt64(8, -9), 77);
        QVERIFY(!map.getByteArray(9, {}).isEmpty());

        const ArgMap defaults = mapOf(TextMessageProperties());
        QCOMPARE(defaults.getInt8(1, -9), qint8(3));
        // A null duration is still written, as an empty array. The fallback "x" would come back if
        // the key were missing, so the two cases stay apart.
        QCOMPARE(defaults.getByteArray(7, QByteArray("x")), QByteArray());
        // The fallback 0 differs from the stored -1 for the same reason.
        QCOMPARE(defaults.getInt64(8, 0), -1);
    }

    // A message stored without properties (or without some keys) is common:
    // each absent or mistyped key keeps its default without a line; only a
    // stored number outside its table is logged.
    void absentKeysGiveDefaultsSilently_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextMessagePriority>("priority");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty blob") << QByteArray() << TextMessagePriority(TextMessagePriority::Normal)
                                    << QStringList();
        QTest::newRow("empty map") << ArgMap().toByteArray() << TextMessagePriority(TextMessagePriority::Normal)
                                   << QStringList();
        ArgMap onlyPriority;
        onlyPriority.setInt8(1, TextMessagePriority::Low);
        QTest::newRow("only the priority")
            << onlyPriority.toByteArray() << TextMessagePriority(TextMessagePriority::Low) << QStringList();
        ArgMap wrongPriorityType;
        // The value 0 would mean Blocker if it were accepted, so getting Normal proves that the
        // type was checked.
        wrongPriorityType.setInt32(1, 0); // Int32 instead of Int8: read as missing
        QTest::newRow("mistyped priority")
            << wrongPriorityType.toByteArray() << TextMessagePriority(TextMessagePriority::Normal) << QStringList();
        ArgMap outOfTable;
        outOfTable.setInt8(1, 99);
        // Here the element type is right and only the number is unknown, which is why this row
        // expects a log line while the mistyped one does not.
        QTest::newRow("priority outside the table")
            << outOfTable.toByteArray() << TextMessagePriority(TextMessagePriority::Normal)
            << QStringList {QStringLiteral("Unexpected value: 99")};
    }
    void absentKeysGiveDefaultsSilently()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TextMessagePriority, priority);
        QFETCH(QStringList, lines);
        test_support::LogCapture capture;
        const TextMessageProperties read = TextMessageProperties::fromByteArray(bytes);
        TextMessageProperties expected;
        expected.setPriority(priority);
        // The texts are compared first because a mismatch then shows the fields in the test
        // output. The comparison after it also covers the reactions, which the text leaves out.
        QCOMPARE(read.toString(), expected.toString());
        QCOMPARE(read, expected);
        QCOMPARE(read.issueType(), IssueType(IssueType::Task));
        QCOMPARE(read.issueStatus(), IssueStatus(IssueStatus::Backlog));
        QCOMPARE(read.repliedToTextMessageId(), -1);
        QCOMPARE(capture.messages(), lines);
        for (const test_support::CapturedLog &record : capture.records())
            QCOMPARE(record.type, QtCriticalMsg);
    }

    void unparsableBlobGivesDefaultsSilently_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // One element cannot form a pair of key and value, so this is a valid ArgList but not a
        // map.
        ArgList oneInt64;
        oneInt64.appendInt64(5);
        QTest::newRow("odd element count") << oneInt64.toByteArray();
        // The length is given explicitly because the data starts with a zero byte, where a plain C
        // string would end.
        QTest::newRow("not an ArgList") << QByteArray("\x00\x01", 2);
    }
    void unparsableBlobGivesDefaultsSilently()
    {
        QFETCH(QByteArray, bytes);
        test_support::LogCapture capture;
        // An unreadable blob is treated like a missing one, both by the full read and by the read
        // of the timestamps alone.
        QCOMPARE(TextMessageProperties::fromByteArray(bytes), TextMessageProperties());
        QVERIFY(TextMessageProperties::readTimestampsFromByteArray(bytes).isEmpty());
        QVERIFY(capture.records().isEmpty());
    }

    void keyVariants()
    {
        // Each variant below is a copy of this map with one aspect changed, so any other
        // difference in the result would be a side effect.
        ArgMap base = mapOf(fullProperties());

        ArgMap wrongPriorityType = base;
        wrongPriorityType.setInt32(1, 0); // Int32 instead of Int8: read as missing
        {
            test_support::LogCapture capture;
            const TextMessageProperties read = TextMessageProperties::fromByteArray(wrongPriorityType.toByteArray());
            QCOMPARE(read.priority(), TextMessagePriority(TextMessagePriority::Normal));
            // The mistyped key 1 falls back alone; key 4, read from the same map, keeps its value.
            QCOMPARE(read.issueType(), IssueType(IssueType::MergeRequest));
            QVERIFY(capture.records().isEmpty());
        }

        ArgMap meeting15 = base;
        // The key is present with the right element type, but 15 bytes is no valid length for a
        // duration. So the field becomes null and, unlike a missing key, it is logged.
        meeting15.setByteArray(7, QByteArray(15, '\0'));
        {
            test_support::LogCapture capture;
            const TextMessageProperties read = TextMessageProperties::fromByteArray(meeting15.toByteArray());
            QVERIFY(read.dateTimeDuration().isNull());
            QCOMPARE(capture.messages(), QStringList {QStringLiteral("Wrong serializedForm.length() 15")});
        }

        ArgMap extraKey = base;
        // Keys 10 and -3 lie outside the nine in use. They are skipped without harm, so a blob
        // with additional keys can still be read.
        extraKey.setString(10, QStringLiteral("ignored"));
        extraKey.setBool(-3, true);
        QCOMPARE(TextMessageProperties::fromByteArray(extraKey.toByteArray()), fullProperties());

        ArgMap damagedReactions = base;
        damagedReactions.setByteArray(9, QByteArray("\x06\x01\x00\x00\x00", 5)); // one group, nothing after
        {
            test_support::LogCapture capture;
            const TextMessageProperties read = TextMessageProperties::fromByteArray(damagedReactions.toByteArray());
            QVERIFY(read.userReactions().groups().isEmpty());
            QCOMPARE(read.issueAssignees(), (QVector<qint64> {8, 2, 8}));
            // Index 0 holds the group count, so the missing group text is at index 1. The failure
            // empties the reactions only; the assignees above survive.
            QCOMPARE(capture.messages(), QStringList {QStringLiteral("Cannot read QString by index 1")});
        }
    }

    void equalityAndText()
    {
        const TextMessageProperties a = fullProperties();
        TextMessageProperties b = a;
        QCOMPARE(a, b);
        // Equality includes the reactions while toString() does not, so equal texts are no proof
        // of equal properties.
        b.userReactions().setUserReaction(6, QStringLiteral("+1"), 40);
        QVERIFY(a != b);
        QCOMPARE(a.toString(), b.toString()); // reactions are not in the text

        TextMessageProperties c = a;
        // Key 3 is there with 30, so a changed read time is enough to make the properties unequal.
        c.textMessageReadTimestamps().insert(3, 31);
        QVERIFY(a != c);
        TextMessageProperties d = a;
        // The same ids in another order count as a difference, since assignees are compared as a
        // sequence.
        d.setIssueAssignees({2, 8, 8});
        QVERIFY(a != d);

        QCOMPARE(TextMessageProperties().toString(),
                 QStringLiteral("TextMessageProperties[m_priority.name()=Normal, m_lastEditedUtcMillis=0, "
                                "m_textMessageReadTimestamps=TextMessageReadTimestamps[], m_issueType.name()=Task, "
                                "m_issueStatus.name()=Backlog, m_issueAssignees={}, "
                                "m_dateTimeDuration.toDebugString()=DateTimeDuration[Null], "
                                "m_repliedToTextMessageId=-1]"));
        QVERIFY(
            a.toString().contains(QStringLiteral("m_textMessageReadTimestamps=TextMessageReadTimestamps[3:30, 9:90]")));
        QVERIFY(a.toString().contains(QStringLiteral("m_issueAssignees={8, 2, 8}")));
    }
};

TOLVAR_TEST_CLASS(TextMessagePropertiesTest)
#include "tst_text_message_properties.moc"
