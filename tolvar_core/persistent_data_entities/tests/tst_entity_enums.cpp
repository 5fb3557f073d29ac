#include "persistent_data_entities/entity_text.h"
#include "persistent_data_entities/permission_state.h"
#include "persistent_data_entities/property_blob.h"
#include "persistent_data_entities/user_property_key.h"
#include "persistent_data_entities/user_status.h"
#include "enum_probe.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

namespace {

const EnumTable &enumTable()
{
    static const EnumTable table{
        {QStringLiteral("UserStatus"), enumOperations<UserStatus>()},
        {QStringLiteral("PermissionState"), enumOperations<PermissionState>()},
        {QStringLiteral("UserPropertyKey"), enumOperations<UserPropertyKey>()},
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

} // namespace

class EntityEnumsTest : public QObject {
    Q_OBJECT

private slots:
    void fromInt_data()
    {
        QTest::addColumn<QString>("enumClass");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<bool>("logs");

        const QString us = QStringLiteral("UserStatus");
        QTest::newRow("UserStatus 3") << us << 3 << 1 << "Suspended" << true;
        QTest::newRow("UserStatus -1") << us << -1 << 1 << "Suspended" << true;
        QTest::newRow("UserStatus 256 (low byte 0)") << us << 256 << 1 << "Suspended" << true;

        const QString ps = QStringLiteral("PermissionState");
        QTest::newRow("PermissionState 3") << ps << 3 << 2 << "Inherited" << true;
        QTest::newRow("PermissionState -128") << ps << -128 << 2 << "Inherited" << true;
        QTest::newRow("PermissionState 257 (low byte 1)") << ps << 257 << 2 << "Inherited" << true;

        const QString pk = QStringLiteral("UserPropertyKey");
        QTest::newRow("UserPropertyKey 18") << pk << 18 << 0 << "Undefined" << true;
        QTest::newRow("UserPropertyKey -1") << pk << -1 << 0 << "Undefined" << true;
        QTest::newRow("UserPropertyKey 65537 (low word 1)") << pk << 65537 << 0 << "Undefined" << true;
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
            QCOMPARE(capture.records().first().message, QStringLiteral("Unexpected intValue: %1").arg(input));
            QVERIFY(capture.records().first().function.contains(enumClass + QStringLiteral("::fromInt")));
        } else {
            QCOMPARE(capture.records().size(), 0);
        }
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
    }
    void nameOfBadNumber()
    {
        QFETCH(QString, enumClass);
        QFETCH(int, raw);
        test_support::LogCapture capture;
        QCOMPARE(nameOfRaw(enumClass, raw), QString::number(raw));
        QCOMPARE(nameOfRaw(enumClass, raw), QString::number(raw));
        // One line per call.
        QCOMPARE(capture.matching(QStringLiteral("Unexpected m_value: %1").arg(raw)).size(), 2);
        QCOMPARE(capture.records().first().type, QtCriticalMsg);
    }

    void valuesInOrder()
    {
        QCOMPARE(UserStatus::values(),
                 (QVector<UserStatus>{UserStatus::Active, UserStatus::Suspended, UserStatus::DeletionInProgress}));
        QCOMPARE(PermissionState::values(),
                 (QVector<PermissionState>{PermissionState::Denied, PermissionState::Granted,
                                           PermissionState::Inherited}));
        QCOMPARE(UserPropertyKey::values().size(), 18);
        for (int i = 0; i < 18; ++i)
            QCOMPARE(int(UserPropertyKey::values().at(i).value()), i);
        // One shared vector.
        QCOMPARE(&UserStatus::values(), &UserStatus::values());
    }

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
        QCOMPARE(UserStatus(UserStatus::Value(current)).isTransitionAllowed(UserStatus::Value(next)), allowed);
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
        QTest::newRow("valid") << QDate(1985, 4, 12) << qint32(QDate(1985, 4, 12).toJulianDay())
                               << QDate(1985, 4, 12);
        QTest::newRow("null") << QDate() << qint32(-1) << QDate();
        QTest::newRow("invalid") << QDate(2021, 2, 30) << qint32(-1) << QDate();
        QTest::newRow("julian day -1 reads as null") << QDate::fromJulianDay(-1) << qint32(-1) << QDate();
        QTest::newRow("julian day 0 is a date") << QDate::fromJulianDay(0) << qint32(0) << QDate::fromJulianDay(0);
    }
    void dateElement()
    {
        QFETCH(QDate, date);
        QFETCH(qint32, stored);
        QFETCH(QDate, readBack);
        QCOMPARE(PropertyBlob::dateToInt32(date), stored);
        const QDate got = PropertyBlob::dateFromInt32(stored);
        QCOMPARE(got, readBack);
        QCOMPARE(got.isNull(), readBack.isNull());
    }

    void listTexts()
    {
        QCOMPARE(EntityText::stringList({}), QStringLiteral("{}"));
        QCOMPARE(EntityText::stringList({QStringLiteral("a"), QString(), QStringLiteral("b, c")}),
                 QStringLiteral("{a, , b, c}"));
        struct Item {
            QString text;
            QString toString() const { return text; }
        };
        QCOMPARE(EntityText::list(QStringLiteral("ItemList"), QList<Item>()), QStringLiteral("ItemList[]"));
        QCOMPARE(EntityText::list(QStringLiteral("ItemList"),
                                  QList<Item>{{QStringLiteral("A[x=1]")}, {QStringLiteral("A[Null]")}}),
                 QStringLiteral("ItemList[A[x=1], A[Null]]"));
    }
};

TOLVAR_TEST_CLASS(EntityEnumsTest)
#include "tst_entity_enums.moc"
