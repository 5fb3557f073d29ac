/*
 * Checks the table of message type numbers behind NetworkMessageType: its order, its names and
 * what becomes of a number that is not in it. fromInt16Value logs such a number and returns
 * Unknown, while the constructor stores it as given and the complaint comes when the name is asked
 * for.
 */
#include "client_server_protocol/network_message_type.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

using client_server_protocol::NetworkMessageType;

class NetworkMessageTypeTest : public QObject {
    Q_OBJECT

private slots:
    void allValuesInDeclarationOrder()
    {
        const QVector<NetworkMessageType> &values = NetworkMessageType::allValues();
        // Adding a type changes this count and also the count of names in
        // everyValueRoundTripsSilently.
        QCOMPARE(values.size(), 289);
        // The same address both times: the table is one shared object handed out by reference.
        QCOMPARE(&values, &NetworkMessageType::allValues());
        // The order is that of declaration, not of number: 78 stands directly after 4.
        const QVector<qint16> firstSix {0, 1, 2, 3, 4, 78};
        for (int i = 0; i < firstSix.size(); ++i)
            QCOMPARE(values.at(i).value(), firstSix.at(i));
        QCOMPARE(values.last().value(), qint16(371));

        // Gives the position of a number in the table, or -1 when the table lacks it, as for 5.
        auto indexOf = [&](qint16 number) {
            for (int i = 0; i < values.size(); ++i) {
                if (values.at(i).value() == number)
                    return i;
            }
            return -1;
        };
        QCOMPARE(indexOf(171), indexOf(263) + 1);
        QVERIFY(indexOf(354) > indexOf(357));
        QCOMPARE(indexOf(355), indexOf(354) + 1);
        QCOMPARE(indexOf(270), indexOf(10) + 1);
        QCOMPARE(indexOf(5), -1);
    }

    void everyValueRoundTripsSilently()
    {
        test_support::LogCapture capture;
        QSet<qint16> seen;
        QSet<QString> names;
        for (const NetworkMessageType type : NetworkMessageType::allValues()) {
            QCOMPARE(NetworkMessageType::fromInt16Value(type.value()), type);
            QVERIFY(!seen.contains(type.value()));
            seen.insert(type.value());
            names.insert(type.name());
        }
        // The loop has shown the numbers to be distinct; as many distinct names mean that no two
        // types share one.
        QCOMPARE(names.size(), 289);
        QCOMPARE(capture.records().size(), 0);
    }

    void names_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "Unknown";
        QTest::newRow("1") << 1 << "HandshakeRequest";
        QTest::newRow("78") << 78 << "InitConnectionRequest";
        QTest::newRow("204") << 204 << "SetTextMessageReadTimestampsRequest";
        QTest::newRow("256") << 256 << "InviteDeclinedEvent";
        QTest::newRow("371") << 371 << "ClonePublicRoomResponse";
    }
    void names()
    {
        QFETCH(int, number);
        QFETCH(QString, name);
        QCOMPARE(NetworkMessageType::fromInt16Value(qint16(number)).name(), name);
    }

    void numbersOutsideTheTable_data()
    {
        QTest::addColumn<int>("number");
        // 5 is a gap inside the range and 372 lies just past the last entry, 371; the other two
        // rows are negative.
        QTest::newRow("5") << 5;
        QTest::newRow("-1") << -1;
        QTest::newRow("372") << 372;
        QTest::newRow("min") << int(std::numeric_limits<qint16>::min());
    }
    void numbersOutsideTheTable()
    {
        QFETCH(int, number);
        test_support::LogCapture capture;
        QCOMPARE(NetworkMessageType::fromInt16Value(qint16(number)), NetworkMessageType(NetworkMessageType::Unknown));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Unexpected value: %1").arg(number)});
        QCOMPARE(capture.records().first().type, QtCriticalMsg);

        // Without this the line from fromInt16Value would still be counted against the constructor
        // and name() below.
        capture.clear();
        const NetworkMessageType stored(static_cast<NetworkMessageType::Value>(number));
        // A stored number without an entry is named by its decimal text, such as "372".
        QCOMPARE(stored.name(), QString::number(number));
        QCOMPARE(capture.messages(), QStringList {QStringLiteral("Unexpected m_value: %1").arg(number)});
    }
};

TOLVAR_TEST_CLASS(NetworkMessageTypeTest)
#include "tst_network_message_type.moc"
