/*
 * Feeds hand-built schema-8 blobs to three static readers of the convertor and compares both the
 * values they produce and the problems they log. Each _data function builds rows of input bytes,
 * expected result and expected log lines; the function of the same name runs one reader on a row
 * with a log capture around it. The rows pin down one policy: a bad element is logged and skipped
 * while the rest is still read, and bytes that aren't a list at all leave the result as it was,
 * with one log line.
 */
#include "persistent_data_entities/date_time_duration.h"
#include "persistent_data_entities/issue_status.h"
#include "persistent_data_entities/issue_type.h"
#include "persistent_data_entities/text_message_read_timestamps.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_app/src/v8_to_v9_database_convertor.h"
#include "v8_database_fixture.h"

#include <QTest>
#include <QtEndian>

// QTest columns and QFETCH carry values as QVariant, which needs these types declared, and the
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(UserProperties)
Q_DECLARE_METATYPE(TextMessageProperties)

using v8_fixture::profileField;
using v8_fixture::profileFields;

namespace {

// Every warning and critical line of the capture, in order.
QStringList problems(const test_support::LogCapture &log)
{
    QStringList lines;
    for (const test_support::CapturedLog &record : log.records()) {
        // Lines of other levels are left out, so a row lists problems only.
        if (record.type == QtWarningMsg || record.type == QtCriticalMsg)
            lines << record.message;
    }
    return lines;
}

// Each line starts with its expected text (entity readers append the value).
void compareProblems(const QStringList &actual, const QStringList &expected)
{
    // A failing QCOMPARE or QFAIL returns from this helper, not from the test, so callers use it
    // as their last statement. The size check comes first and keeps at(i) in range below.
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        if (!actual.at(i).startsWith(expected.at(i)))
            QFAIL(qPrintable(
                QStringLiteral("line %1: \"%2\", expected \"%3\"").arg(i).arg(actual.at(i), expected.at(i))));
    }
}

QByteArray int64Bytes(qint64 value)
{
    // Left uninitialized because the next line writes all eight bytes. The low byte comes first:
    // 1234567 is 0x12D687 and becomes 87 D6 12 followed by five zero bytes.
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian<qint64>(value, reinterpret_cast<uchar *>(bytes.data()));
    return bytes;
}

// A metadata property list: Int16 keys, ByteArray values.
QByteArray propertyList(std::initializer_list<std::pair<qint16, QByteArray>> pairs)
{
    // Keys and values alternate, so pair i has its key at element 2i and its value at 2i + 1; the
    // positions in the expected log lines count elements, not pairs.
    ArgList list;
    for (const auto &pair : pairs) {
        list.appendInt16(pair.first);
        list.appendByteArray(pair.second);
    }
    return list.toByteArray();
}

// Works on a copy. A null address is passed where a readable list holds none: the expected value
// then has the address set to null, while the "not a list" row expects plain UserProperties().
UserProperties withEmail(UserProperties properties, const QString &address)
{
    properties.setEmailAddress(address);
    return properties;
}

} // namespace

class TestV8BlobReaders : public QObject {
    Q_OBJECT

private slots:
    void profileFieldList_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<UserProperties>("expected");
        QTest::addColumn<QStringList>("warnings");

        QTest::newRow("empty list") << QByteArray() << withEmail(UserProperties(), QString()) << QStringList();

        UserProperties full;
        full.setTitle("Dr");
        full.setFirstName(QStringLiteral("Åsa"));
        full.setMiddleName("M");
        full.setLastName("Lind");
        full.setNickname("asa");
        // Field 6 holds a Julian day number, and 2451545 is 1 January 2000.
        full.setDateOfBirth(QDate(2000, 1, 1));
        full.setJobTitle("Engineer");
        full.setJobDepartment("R&D");
        full.setJobDescription("Builds");
        full.setPhoneNumbers({"+46 1", "+46 2"});
        full.setEmailAddress("asa@example.org");
        full.setSocialProfileUrls({"https://example.org/asa"});
        full.setPostalAddresses({"Street 1", "Street 2"});
        QTest::newRow("every field, two addresses keep the first")
            << profileFields({profileField(1, "Dr"), profileField(2, QStringLiteral("Åsa")), profileField(3, "M"),
                              profileField(4, "Lind"), profileField(5, "asa"), profileField(6, qint64(2451545)),
                              profileField(7, "Engineer"), profileField(8, "R&D"), profileField(9, "Builds"),
                              profileField(10, QStringList {"+46 1", "+46 2"}),
                              profileField(11, QStringList {"asa@example.org", "second@example.org"}),
                              profileField(12, QStringList {"https://example.org/asa"}),
                              profileField(13, QStringList {"Street 1", "Street 2"})})
            << full << QStringList();

        // Shared by several rows below: each puts a good first name after something unusable, so
        // "Bo" in the result proves that reading went on.
        UserProperties named = withEmail(UserProperties(), QString());
        named.setFirstName("Bo");
        // Julian day -1 lies inside QDate's range, so a plain conversion would give a real date; a
        // null date shows that the reader treats -1 as no date.
        QTest::newRow("birth date -1 stays null")
            << profileFields({profileField(6, qint64(-1)), profileField(2, "Bo")}) << named << QStringList();
        // The largest qint64 is far beyond the last day QDate can hold. Like -1, it is dropped
        // without a log line.
        QTest::newRow("birth date outside QDate stays null")
            << profileFields({profileField(6, std::numeric_limits<qint64>::max()), profileField(2, "Bo")}) << named
            << QStringList();
        UserProperties later = withEmail(UserProperties(), QString());
        later.setFirstName("Second");
        QTest::newRow("a repeated type overwrites")
            << profileFields({profileField(2, "First"), profileField(2, "Second")}) << later << QStringList();

        // The outer list must consist of byte arrays, one for each field. Element 0 is an Int32
        // and is reported; element 1 is a proper field and still counts.
        ArgList withInt32;
        withInt32.appendInt32(7);
        withInt32.appendByteArray(profileField(2, "Bo"));
        QTest::newRow("Int32 first element")
            << withInt32.toByteArray() << named << QStringList {"Serialized profile field at 0 has incorrect type"};

        // A first name given as Int64: the type number is valid but the value has the wrong type.
        ArgList wrongValue;
        wrongValue.appendInt16(2);
        wrongValue.appendInt64(5);
        // A string where the Int16 type number belongs.
        ArgList noType;
        noType.appendString("x");
        // By position: 0 isn't a readable list, 1 and 2 have the types 14 and 0, which lie outside
        // 1 to 13, 3 has no Int16 type, 4 and 5 have values of the wrong type, and 6 is the good
        // name. The three kinds of message tell an unreadable field, a bad type and a bad value
        // apart.
        QTest::newRow("bad fields are skipped")
            << profileFields({QByteArray("\xff", 1), profileField(14, "x"), profileField(0, "x"), noType.toByteArray(),
                              wrongValue.toByteArray(), profileField(6, "text"), profileField(2, "Bo")})
            << named << QStringList {"Failed to deserialize profile field at 0", "Invalid type of profile field at 1",
                                     "Invalid type of profile field at 2",       "Invalid type of profile field at 3",
                                     "Invalid value of profile field at 4",      "Invalid value of profile field at 5"};

        QTest::newRow("not a list") << QByteArray("\x18\xff", 2) << UserProperties()
                                    << QStringList {"Invalid serialized profile fields data"};
    }
    void profileFieldList()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(UserProperties, expected);
        QFETCH(QStringList, warnings);
        // Starts after the row is fetched, so it holds nothing but what the reader logs.
        test_support::LogCapture log;
        const UserProperties actual = V8ToV9DatabaseConvertor::userPropsFromSerializedProfileFields(bytes);
        QCOMPARE(actual.toString(), expected.toString());
        // Birth date and addresses are also compared directly, so the check on them doesn't rest
        // on what toString() prints.
        QCOMPARE(actual.dateOfBirth(), expected.dateOfBirth());
        QCOMPARE(actual.emailAddresses(), expected.emailAddresses());
        compareProblems(problems(log), warnings);
    }

    void metadataList_data()
    {
        // The message type travels as an int, which needs no metatype declaration.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expectedType");
        QTest::addColumn<TextMessageProperties>("expected");
        QTest::addColumn<QStringList>("warnings");

        // What the conversion starts from: a priority already set.
        TextMessageProperties start;
        // Each expected value below is built on this one, so a reader that reset its output, or
        // touched the priority, would fail every row.
        start.setPriority(TextMessagePriority::High);

        QTest::newRow("empty") << QByteArray() << int(TextMessageType::Regular) << start << QStringList();

        TextMessageProperties full = start;
        full.setDateTimeDuration(DateTimeDuration(1700000000000, 3600000));
        full.setIssueStatus(IssueStatus::InProgress);
        full.setIssueType(IssueType::Bug);
        full.setIssueAssignees({42});
        full.setLastEditedUtcMillis(1234567);
        TextMessageReadTimestamps timestamps;
        timestamps.insert(7, 1500);
        timestamps.insert(8, 1600);
        full.setTextMessageReadTimestamps(timestamps);
        // Keys are Int8, and the type of a value depends on its key: 1 takes an Int16 message type
        // (256 is Issue), 2 a serialized duration, 3 and 4 an Int8 status and issue type (3 gives
        // InProgress for one, Bug for the other), 5 an Int64 assignee and 6 a nested property
        // list.
        ArgList every;
        every.appendInt8(1);
        every.appendInt16(256);
        every.appendInt8(2);
        every.appendByteArray(DateTimeDuration(1700000000000, 3600000).toByteArray());
        every.appendInt8(3);
        every.appendInt8(3);
        every.appendInt8(4);
        every.appendInt8(3);
        every.appendInt8(5);
        every.appendInt64(41);
        // The second assignee replaces the first instead of joining it: the result is {42}, not
        // {41, 42}.
        every.appendInt8(5);
        every.appendInt64(42);
        every.appendInt8(6);
        // The nested list sets the last edit time and the read timestamps; its key 3 is ignored
        // without a log line.
        every.appendByteArray(propertyList({{1, int64Bytes(1234567)}, {2, timestamps.toByteArray()}, {3, "x"}}));
        QTest::newRow("every key, key 5 twice keeps the last")
            << every.toByteArray() << int(TextMessageType::Issue) << full << QStringList();

        // Elements 0 and 1 form a full pair and are applied, so the type becomes Issue. Key 5 at
        // element 2 has nothing after it, and the log names position 3, where its value would be.
        ArgList odd;
        odd.appendInt8(1);
        odd.appendInt16(256);
        odd.appendInt8(5);
        QTest::newRow("odd count: last key without value") << odd.toByteArray() << int(TextMessageType::Issue) << start
                                                           << QStringList {"Incorrect metadata value type at 3"};
        // The key is judged before its value is looked for, so a lone unknown key is reported at 0
        // as a bad key, not at 1 as a missing value.
        ArgList oddBadKey;
        oddBadKey.appendInt8(9);
        QTest::newRow("odd count: bad last key") << oddBadKey.toByteArray() << int(TextMessageType::Regular) << start
                                                 << QStringList {"Incorrect metadata type at 0"};

        // Status 6 has the right element type but isn't an accepted value. The status stays unset,
        // and the log line carries no position.
        ArgList badStatus;
        badStatus.appendInt8(3);
        badStatus.appendInt8(6);
        QTest::newRow("bad issue status")
            << badStatus.toByteArray() << int(TextMessageType::Regular) << start << QStringList {"Unexpected value:"};

        TextMessageProperties meeting = start;
        meeting.setIssueAssignees({5});
        // A bad key takes its value with it, so the pairs stay aligned. The key at 0 is Int16
        // instead of Int8; key 1 at 2 has a string at 3; key 2 at 4 has five bytes that don't form
        // a duration. The pairs at 6 and 8 are good and give Meeting and assignee 5.
        ArgList mixed;
        mixed.appendInt16(1);
        mixed.appendInt16(512);
        mixed.appendInt8(1);
        mixed.appendString("x");
        mixed.appendInt8(2);
        mixed.appendByteArray("short");
        mixed.appendInt8(1);
        mixed.appendInt16(512);
        mixed.appendInt8(5);
        mixed.appendInt64(5);
        QTest::newRow("bad pairs are skipped")
            << mixed.toByteArray() << int(TextMessageType::Meeting) << meeting
            << QStringList {"Incorrect metadata type at 0", "Incorrect metadata value type at 3",
                            "Wrong serializedForm.length()"};

        QTest::newRow("not a list") << QByteArray("\x08\x01", 2) << int(TextMessageType::Regular) << start
                                    << QStringList {"Incorrect serialized message metadata data"};
    }
    void metadataList()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, expectedType);
        QFETCH(TextMessageProperties, expected);
        QFETCH(QStringList, warnings);
        // Regular is also the starting value, so a row that expects Regular expects the type to
        // stay untouched.
        TextMessageType type = TextMessageType::Regular;
        TextMessageProperties properties;
        properties.setPriority(TextMessagePriority::High);
        test_support::LogCapture log;
        V8ToV9DatabaseConvertor::processSerializedTextMessageMetadata(bytes, &type, &properties);
        QCOMPARE(int(type.value()), expectedType);
        QCOMPARE(properties.toString(), expected.toString());
        // The serialized form is what gets stored, so it is compared as well as the printed one.
        QCOMPARE(properties.toByteArray(), expected.toByteArray());
        compareProblems(problems(log), warnings);
    }

    void metadataProperties_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("lastEditedUtcMillis");
        QTest::addColumn<QByteArray>("readTimestamps");
        QTest::addColumn<QStringList>("warnings");

        QTest::newRow("key 3 is silent") << propertyList({{3, "anything"}}) << qint64(0) << QByteArray()
                                         << QStringList();
        // The value needs eight bytes. Four are too few, so the time keeps its default of 0 and
        // the problem is logged.
        QTest::newRow("key 1 of 4 bytes") << propertyList({{1, QByteArray(4, 'x')}}) << qint64(0) << QByteArray()
                                          << QStringList {"Failed to read last edited timestamp"};
        // Only a lower limit applies to the length: "tail" is ignored without a log line.
        QTest::newRow("key 1 of 12 bytes reads the first 8")
            << propertyList({{1, int64Bytes(-5) + "tail"}}) << qint64(-5) << QByteArray() << QStringList();
        QTest::newRow("key 2 empty keeps none")
            << propertyList({{2, QByteArray()}}) << qint64(0) << QByteArray() << QStringList();
        // Each entry is 16 bytes, two Int64 values, so these 32 bytes hold the entries 1, 10 and
        // 2, 20, and they must serialize back to the same bytes.
        QTest::newRow("key 2 two readers")
            << propertyList({{2, int64Bytes(1) + int64Bytes(10) + int64Bytes(2) + int64Bytes(20)}}) << qint64(0)
            << (int64Bytes(1) + int64Bytes(10) + int64Bytes(2) + int64Bytes(20)) << QStringList();
        // Keys must be Int16 here, not Int8 as one level up. Element 0 breaks that, element 2 is
        // an unknown key 4 reported with the same text, the key at 4 has a string as its value,
        // and the key at 6 has none. Value problems are reported at the position of the key, 4 and
        // 6, whereas the outer list reports the position of the value.
        ArgList bad;
        bad.appendInt8(1);
        bad.appendByteArray("x");
        bad.appendInt16(4);
        bad.appendByteArray("x");
        bad.appendInt16(1);
        bad.appendString("x");
        bad.appendInt16(1);
        QTest::newRow("bad pairs are skipped")
            << bad.toByteArray() << qint64(0) << QByteArray()
            << QStringList {"Incorrect property key type at 0", "Incorrect property key type at 2",
                            "Incorrect property data type at 4", "Incorrect property data type at 6"};
        QTest::newRow("not a list") << QByteArray("\x1a", 1) << qint64(0) << QByteArray()
                                    << QStringList {"Incorrect metadata properties data"};
    }
    void metadataProperties()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, lastEditedUtcMillis);
        QFETCH(QByteArray, readTimestamps);
        QFETCH(QStringList, warnings);
        TextMessageProperties properties;
        test_support::LogCapture log;
        V8ToV9DatabaseConvertor::processSerializedTextMessageMetadataProperties(bytes, &properties);
        // Built from defaults, so a property that the reader sets beyond these two would show in
        // toString().
        TextMessageProperties expected;
        expected.setLastEditedUtcMillis(lastEditedUtcMillis);
        expected.setTextMessageReadTimestamps(TextMessageReadTimestamps::fromByteArray(readTimestamps));
        QCOMPARE(properties.toString(), expected.toString());
        QCOMPARE(properties.textMessageReadTimestamps().toByteArray(), readTimestamps);
        compareProblems(problems(log), warnings);
    }
};

// Like the other test classes, this one needs its moc output included below, as it has no header.
TOLVAR_TEST_CLASS(TestV8BlobReaders)
#include "tst_v8_blob_readers.moc"
