/*
 * Puts numbers outside nine enum classes through their fromInt and name methods, and checks
 * UserStatus transitions, permission overriding, date storage and list texts. Test rows carry
 * data, not types, so they name the class as a string; enumTable turns that into the operations of
 * the class, and probeFromInt and nameOfRaw call them. A bad number must give the class's fallback
 * value from fromInt, or its own digits from name(), and log one critical line per call, which the
 * test reads from a LogCapture started beforehand.
 */
#include "enum_probe.h"
#include "persistent_data_entities/entity_text.h"
#include "persistent_data_entities/issue_status.h"
#include "persistent_data_entities/issue_type.h"
#include "persistent_data_entities/permission_state.h"
#include "persistent_data_entities/property_blob.h"
#include "persistent_data_entities/room_type.h"
#include "persistent_data_entities/text_markup_type.h"
#include "persistent_data_entities/text_message_priority.h"
#include "persistent_data_entities/text_message_type.h"
#include "persistent_data_entities/user_property_key.h"
#include "persistent_data_entities/user_status.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

namespace {

// Built once on first use and shared by all rows. A class can be named in the rows below only if
// it has an entry here.
const EnumTable &enumTable()
{
    static const EnumTable table {
        {QStringLiteral("UserStatus"), enumOperations<UserStatus>()},
        {QStringLiteral("PermissionState"), enumOperations<PermissionState>()},
        {QStringLiteral("UserPropertyKey"), enumOperations<UserPropertyKey>()},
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

// Unlike probeFromInt, this puts no fallback in the number's place, so the class holds a value
// that none of its names covers.
QString nameOfRaw(const QString &enumClass, int raw)
{
    Q_ASSERT(enumTable().contains(enumClass));
    return enumTable().value(enumClass).nameOfRaw(raw);
}

} // namespace

class EntityEnumsTest : public QObject {
    Q_OBJECT

private slots:
    // Every row is a number outside its class: the names of the values come
    // from the meta-object and are tested once, with MetaEnumUtil.
    void fromInt_data()
    {
        QTest::addColumn<QString>("enumClass");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("logPrefix");

        // UserStatus, PermissionState and UserPropertyKey log with the first wording, the other
        // six classes with the second.
        const QString intValue = QStringLiteral("Unexpected intValue:");
        const QString value = QStringLiteral("Unexpected value:");

        const QString us = QStringLiteral("UserStatus");
        QTest::newRow("UserStatus 3") << us << 3 << 1 << "Suspended" << intValue;
        QTest::newRow("UserStatus -1") << us << -1 << 1 << "Suspended" << intValue;
        // If 256 were cut to eight bits before the check it would become 0, not the expected
        // fallback 1, so the whole int must be tested.
        QTest::newRow("UserStatus 256 (low byte 0)") << us << 256 << 1 << "Suspended" << intValue;

        const QString ps = QStringLiteral("PermissionState");
        QTest::newRow("PermissionState 3") << ps << 3 << 2 << "Inherited" << intValue;
        QTest::newRow("PermissionState -128") << ps << -128 << 2 << "Inherited" << intValue;
        QTest::newRow("PermissionState 257 (low byte 1)") << ps << 257 << 2 << "Inherited" << intValue;

        const QString pk = QStringLiteral("UserPropertyKey");
        QTest::newRow("UserPropertyKey 18") << pk << 18 << 0 << "Undefined" << intValue;
        QTest::newRow("UserPropertyKey -1") << pk << -1 << 0 << "Undefined" << intValue;
        QTest::newRow("UserPropertyKey 65537 (low word 1)") << pk << 65537 << 0 << "Undefined" << intValue;

        const QString tt = QStringLiteral("TextMessageType");
        QTest::newRow("type 1") << tt << 1 << 0 << "Regular" << value;
        QTest::newRow("type 255") << tt << 255 << 0 << "Regular" << value;
        QTest::newRow("type 768") << tt << 768 << 0 << "Regular" << value;

        const QString mt = QStringLiteral("TextMarkupType");
        QTest::newRow("markup 0") << mt << 0 << 1 << "TextPlain" << value;
        QTest::newRow("markup 6") << mt << 6 << 1 << "TextPlain" << value;
        // Here the cut number, 1, equals the fallback, so the value would look right either way;
        // only the expected log line shows that 257 was refused. The same goes for 256 in
        // RoomType, whose fallback is 0.
        QTest::newRow("markup 257 (low byte 1)") << mt << 257 << 1 << "TextPlain" << value;

        const QString pr = QStringLiteral("TextMessagePriority");
        QTest::newRow("priority -1 (missing key)") << pr << -1 << 3 << "Normal" << value;
        QTest::newRow("priority 6") << pr << 6 << 3 << "Normal" << value;

        const QString it = QStringLiteral("IssueType");
        QTest::newRow("issue type 0") << it << 0 << 1 << "Task" << value;
        QTest::newRow("issue type 8") << it << 8 << 1 << "Task" << value;

        const QString is = QStringLiteral("IssueStatus");
        // The row name marks 6 as a gap between valid numbers, so checking only the lowest and
        // highest would let it through.
        QTest::newRow("issue status 6 (gap)") << is << 6 << 1 << "Backlog" << value;
        QTest::newRow("issue status 0") << is << 0 << 1 << "Backlog" << value;
        QTest::newRow("issue status -1") << is << -1 << 1 << "Backlog" << value;

        const QString rt = QStringLiteral("RoomType");
        QTest::newRow("room type 2") << rt << 2 << 0 << "Private" << value;
        QTest::newRow("room type 256 (low byte 0)") << rt << 256 << 0 << "Private" << value;
    }
    void fromInt()
    {
        QFETCH(QString, enumClass);
        QFETCH(int, input);
        QFETCH(int, expected);
        QFETCH(QString, expectedName);
        QFETCH(QString, logPrefix);

        test_support::LogCapture capture;
        const EnumProbe probe = probeFromInt(enumClass, input);
        QCOMPARE(probe.value, expected);
        QCOMPARE(probe.name, expectedName);
        // Comparing the whole list demands exactly one line, with the input unshortened, such as
        // "Unexpected intValue: 256".
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("%1 %2").arg(logPrefix).arg(input)});
        const test_support::CapturedLog record = capture.records().first();
        QCOMPARE(record.type, QtCriticalMsg);
        QVERIFY2(record.file.endsWith(QStringLiteral(".cpp")), qPrintable(record.file));
        // The recorded function must be the class's own, such as UserStatus::fromInt, so the
        // logging cannot move into a helper function shared by the classes without failing here.
        QVERIFY2(record.function.contains(enumClass + QStringLiteral("::fromInt")), qPrintable(record.function));
    }

    void nameOfBadNumber_data()
    {
        QTest::addColumn<QString>("enumClass");
        QTest::addColumn<int>("raw");
        QTest::newRow("UserStatus 7") << "UserStatus" << 7;
        QTest::newRow("UserStatus -5") << "UserStatus" << -5;
        QTest::newRow("PermissionState 3") << "PermissionState" << 3;
        QTest::newRow("UserPropertyKey 18") << "UserPropertyKey" << 18;
        QTest::newRow("UserPropertyKey -2") << "UserPropertyKey" << -2;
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
        // The fallback belongs to fromInt alone: name() gives the number as text, "7" for 7. The
        // second call shows that the line is logged again, not just the first time.
        QCOMPARE(nameOfRaw(enumClass, raw), QString::number(raw));
        QCOMPARE(nameOfRaw(enumClass, raw), QString::number(raw));
        // One line per call, from the class's own name().
        const QString line = QStringLiteral("Unexpected m_value: %1").arg(raw);
        QCOMPARE(capture.messages(), (QStringList {line, line}));
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
        QVERIFY2(capture.records().first().function.contains(enumClass + QStringLiteral("::name")),
                 qPrintable(capture.records().first().function));
    }

    void valuesInOrder()
    {
        QCOMPARE(UserStatus::values(),
                 (QVector<UserStatus> {UserStatus::Active, UserStatus::Suspended, UserStatus::DeletionInProgress}));
        QCOMPARE(
            PermissionState::values(),
            (QVector<PermissionState> {PermissionState::Denied, PermissionState::Granted, PermissionState::Inherited}));
        QCOMPARE(UserPropertyKey::values().size(), 18);
        // Each key's number equals its position, so values() can have no gap or reordering from 0
        // to 17.
        for (int i = 0; i < 18; ++i)
            QCOMPARE(int(UserPropertyKey::values().at(i).value()), i);
        // One shared vector.
        QCOMPARE(&UserStatus::values(), &UserStatus::values());
    }

    // Covers all nine pairs of valid states and a current state outside the class. A state never
    // leads to itself, and DeletionInProgress leads back to Active only by way of Suspended.
    void userStatusTransitions_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("allowed");
        const int a = UserStatus::Active, s = UserStatus::Suspended, d = UserStatus::DeletionInProgress;
        QTest::newRow("Active->Active") << a << a << false;
        QTest::newRow("Active->Suspended") << a << s << true;
        QTest::newRow("Active->DeletionInProgress") << a << d << true;
        QTest::newRow("Suspended->Active") << s << a << true;
        QTest::newRow("Suspended->Suspended") << s << s << false;
        QTest::newRow("Suspended->DeletionInProgress") << s << d << true;
        QTest::newRow("DeletionInProgress->Active") << d << a << false;
        QTest::newRow("DeletionInProgress->Suspended") << d << s << true;
        QTest::newRow("DeletionInProgress->DeletionInProgress") << d << d << false;
        // From an unknown state, only the step to DeletionInProgress is allowed.
        QTest::newRow("bad 7->Active") << 7 << a << false;
        QTest::newRow("bad 7->Suspended") << 7 << s << false;
        QTest::newRow("bad 7->DeletionInProgress") << 7 << d << true;
    }
    void userStatusTransitions()
    {
        QFETCH(int, current);
        QFETCH(int, next);
        QFETCH(bool, allowed);
        test_support::LogCapture capture;
        // The casts pass the raw numbers straight in; going through fromInt would turn 7 into
        // Suspended and test the wrong row.
        QCOMPARE(UserStatus(UserStatus::Value(current)).isTransitionAllowed(UserStatus::Value(next)), allowed);
        // A bad current state is handled silently, unlike a bad target, which the next test
        // expects to be logged.
        QCOMPARE(capture.records().size(), 0);
    }

    void userStatusTransitionToBadValue()
    {
        test_support::LogCapture capture;
        QVERIFY(!UserStatus(UserStatus::Active).isTransitionAllowed(UserStatus::Value(5)));
        QCOMPARE(capture.records().size(), 1);
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
        QCOMPARE(capture.records().first().message, QStringLiteral("Unexpected newValue: 5"));
    }

    // The argument wins unless it is Inherited, which leaves the receiver as it was. Granted
    // therefore replaces Denied as readily as the reverse; neither has priority.
    void permissionStateOverriddenBy()
    {
        const PermissionState d = PermissionState::Denied, g = PermissionState::Granted, i = PermissionState::Inherited;
        QCOMPARE(d.overriddenBy(g), g);
        QCOMPARE(g.overriddenBy(d), d);
        QCOMPARE(g.overriddenBy(i), g);
        QCOMPARE(i.overriddenBy(i), i);
        QCOMPARE(i.overriddenBy(d), d);
    }

    void dateElement_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<qint32>("stored");
        QTest::addColumn<QDate>("readBack");
        QTest::newRow("valid") << QDate(1985, 4, 12) << qint32(QDate(1985, 4, 12).toJulianDay()) << QDate(1985, 4, 12);
        // -1 stands for no date, so null and invalid dates such as 30 February are stored alike
        // and both read back as null.
        QTest::newRow("null") << QDate() << qint32(-1) << QDate();
        QTest::newRow("invalid") << QDate(2021, 2, 30) << qint32(-1) << QDate();
        // This is a real date whose day number equals the marker, so it is lost on reading. Zero,
        // in the next row, is an ordinary day and must not be taken for null.
        QTest::newRow("julian day -1 reads as null") << QDate::fromJulianDay(-1) << qint32(-1) << QDate();
        QTest::newRow("julian day 0 is a date") << QDate::fromJulianDay(0) << qint32(0) << QDate::fromJulianDay(0);
    }
    void dateElement()
    {
        QFETCH(QDate, date);
        QFETCH(qint32, stored);
        QFETCH(QDate, readBack);
        QCOMPARE(PropertyBlob::dateToInt32(date), stored);
        // Reads the expected number, not the result of the call above, so each direction is
        // checked by itself.
        const QDate got = PropertyBlob::dateFromInt32(stored);
        QCOMPARE(got, readBack);
        QCOMPARE(got.isNull(), readBack.isNull());
    }

    void listTexts()
    {
        QCOMPARE(EntityText::stringList({}), QStringLiteral("{}"));
        // Items are joined with a comma and a space and are not quoted, so "b, c" looks like two
        // items and the text cannot be split back.
        QCOMPARE(EntityText::stringList({QStringLiteral("a"), QString(), QStringLiteral("b, c")}),
                 QStringLiteral("{a, , b, c}"));
        // list() needs nothing from its items but a toString() method, which this local type
        // supplies.
        struct Item {
            QString text;
            QString toString() const { return text; }
        };
        QCOMPARE(EntityText::list(QStringLiteral("ItemList"), QList<Item>()), QStringLiteral("ItemList[]"));
        QCOMPARE(EntityText::list(QStringLiteral("ItemList"),
                                  QList<Item> {{QStringLiteral("A[x=1]")}, {QStringLiteral("A[Null]")}}),
                 QStringLiteral("ItemList[A[x=1], A[Null]]"));
    }
};

TOLVAR_TEST_CLASS(EntityEnumsTest)
#include "tst_entity_enums.moc"
