/*
 * Pins how host and port pairs, version numbers and plain integers are parsed from text and
 * printed back. The tests with a matching _data slot are table driven: Qt Test fills the table
 * first, then calls the slot once per row, and the slot fetches its columns by name. The two
 * parsing tests for hosts and versions start a log capture before the call, so they check what is
 * logged as well as what is returned. No state passes from one slot to another.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/host_port.h"
#include "vudov_core/string_util.h"
#include "vudov_core/version.h"

#include <QTest>

// Qt Test finds the tests through the meta-object, so they must stay private slots, and a _data
// slot is tied to its test by name alone. As the Q_OBJECT class lives in a .cpp file, the moc
// include at the bottom is needed to link.
class HostPortVersionTest : public QObject {
    Q_OBJECT

private slots:
    void hostPortFromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("isValid");
        QTest::newRow("ipv4") << "127.0.0.1:8080" << false << "127.0.0.1" << 8080 << true;
        // Blanks are trimmed around both parts, not just at the ends of the text.
        QTest::newRow("blanks") << "  host  :  80 " << false << "host" << 80 << true;
        QTest::newRow("max port") << "h:65535" << false << "h" << 65535 << true;
        // Null and valid are separate answers: port 0 parses, so the result is not null, yet it is
        // not usable as a port.
        QTest::newRow("port 0") << "host:0" << false << "host" << 0 << false;
        QTest::newRow("ipv6 brackets") << "[::1]:443" << false << "[::1]" << 443 << true;
        // The split is at the last colon, so a bare "::1" yields host ":" and port 1, and
        // "fe80::1:2" yields "fe80::1" and 2. A bare IPv6 address without a port is therefore not
        // recognised as such.
        QTest::newRow("ipv6 bare") << "::1" << false << ":" << 1 << true;
        QTest::newRow("ipv6 bare long") << "fe80::1:2" << false << "fe80::1" << 2 << true;
        QTest::newRow("no colon") << "host" << true << QString() << 0 << false;
        QTest::newRow("no port") << "host:" << true << QString() << 0 << false;
        QTest::newRow("no host") << ":80" << true << QString() << 0 << false;
        // Trimming comes before the check for a missing host, so blanks count as no host.
        QTest::newRow("blank host") << "   :80" << true << QString() << 0 << false;
        // One above the 16-bit maximum: it must be refused, not wrapped round to 0.
        QTest::newRow("port too big") << "host:65536" << true << QString() << 0 << false;
        QTest::newRow("negative port") << "host:-1" << true << QString() << 0 << false;
        QTest::newRow("port with letters") << "host:8o" << true << QString() << 0 << false;
        QTest::newRow("group separator") << "host:8,080" << true << QString() << 0 << false;
        QTest::newRow("empty") << "" << true << QString() << 0 << false;
    }
    void hostPortFromString()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNull);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, isValid);
        test_support::LogCapture capture;
        const HostPort hostPort = HostPort::fromString(text);
        QCOMPARE(hostPort.isNull(), isNull);
        QCOMPARE(hostPort.host(), host);
        QCOMPARE(int(hostPort.port()), port);
        QCOMPARE(hostPort.isValid(), isValid);
        // Malformed text is reported by the null result alone; Version::fromString, in contrast,
        // logs it.
        QVERIFY(capture.records().isEmpty());
    }

    void hostPortTexts()
    {
        const HostPort hostPort(QStringLiteral("10.0.0.5"), 8443);
        QCOMPARE(hostPort.toText(), QStringLiteral("10.0.0.5:8443"));
        QCOMPARE(hostPort.toString(), QStringLiteral("HostPort[m_host=10.0.0.5, m_port=8443]"));
        QCOMPARE(HostPort().toString(), QStringLiteral("HostPort[Null]"));
        // No brackets are added around an IPv6 host. Splitting at the last colon still recovers
        // "::1" and 443 from this text.
        QCOMPARE(HostPort(QStringLiteral("::1"), 443).toText(), QStringLiteral("::1:443"));
        QCOMPARE(HostPort(QStringLiteral("h"), 65535).toString(), QStringLiteral("HostPort[m_host=h, m_port=65535]"));

        QVERIFY(!HostPort(QStringLiteral("  "), 80).isValid());
        QVERIFY(!HostPort().isValid());
        QVERIFY(HostPort().host().isNull());
        // The constructor keeps the host as given, blanks included.
        QCOMPARE(HostPort(QStringLiteral(" h "), 1).host(), QStringLiteral(" h "));
        QCOMPARE(HostPort::fromString(hostPort.toText()), hostPort);
        // Null is a state of its own: an object built from an empty host and port 0 does not equal
        // a default one.
        QVERIFY(HostPort() != HostPort(QString(), 0));
    }

    void versionFromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<QString>("printed");
        QTest::newRow("four") << "1.2.3.4" << false << "1.2.3.4";
        QTest::newRow("two with blanks") << " 1 . 2 " << false << "1.2.0.0";
        QTest::newRow("one") << "5" << false << "5.0.0.0";
        QTest::newRow("negative") << "-1.0" << false << "-1.0.0.0";
        QTest::newRow("empty") << "" << true << "0.0.0.0";
        QTest::newRow("empty part") << "1..2" << true << "0.0.0.0";
        QTest::newRow("five parts") << "1.2.3.4.5" << true << "0.0.0.0";
        QTest::newRow("letter") << "1.x" << true << "0.0.0.0";
        // 2147483648 is one above the largest 32-bit int.
        QTest::newRow("out of int range") << "1.2147483648" << true << "0.0.0.0";
    }
    void versionFromString()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNull);
        QFETCH(QString, printed);
        test_support::LogCapture capture;
        const Version version = Version::fromString(text);
        QCOMPARE(version.isNull(), isNull);
        QCOMPARE(version.toString(), printed);
        if (isNull) {
            // Exactly one critical record is expected, quoting the text as it was passed in.
            QCOMPARE(capture.records().size(), 1);
            QCOMPARE(capture.records().first().type, QtCriticalMsg);
            QCOMPARE(capture.records().first().message, QStringLiteral("Invalid version format: \"%1\"").arg(text));
        } else {
            QVERIFY(capture.records().isEmpty());
        }
    }

    void versionTexts()
    {
        const Version version(1, 2, 3, 4);
        QVERIFY(!version.isNull());
        QCOMPARE(version.toThreeNumberString(), QStringLiteral("1.2.3"));
        QCOMPARE(version.toString(), QStringLiteral("1.2.3.4"));
        QCOMPARE(Version().toString(), QStringLiteral("0.0.0.0"));
        // Four explicit zeros make a real version, although it prints the same as the null one.
        QVERIFY(!Version(0, 0, 0, 0).isNull());
        QCOMPARE(Version::fromString(QStringLiteral("1.0.0.1")), Version(1, 0, 0, 1));
    }

    void numberParsers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("base");
        QTest::addColumn<bool>("uint16Ok");
        QTest::addColumn<int>("uint16Value");
        QTest::addColumn<bool>("int64Ok");
        QTest::addColumn<qint64>("int64Value");
        QTest::newRow("zero") << "0" << 10 << true << 0 << true << qint64(0);
        QTest::newRow("max uint16") << "65535" << 10 << true << 65535 << true << qint64(65535);
        // The 7 in a failing row is the start value set in the test, not a parse result. Here
        // 65536 overflows 16 bits but fits 64, so just one of the two parsers fails.
        QTest::newRow("above uint16") << "65536" << 10 << false << 7 << true << qint64(65536);
        QTest::newRow("negative") << "-1" << 10 << false << 7 << true << qint64(-1);
        QTest::newRow("hex") << "ff" << 16 << true << 255 << true << qint64(255);
        QTest::newRow("min int64") << "-9223372036854775808" << 10 << false << 7 << true
                                   << std::numeric_limits<qint64>::min();
        // One above the largest qint64, the counterpart of the row before, which holds the
        // smallest value that still fits.
        QTest::newRow("above int64") << "9223372036854775808" << 10 << false << 7 << false << qint64(7);
        QTest::newRow("group separator") << "1,000" << 10 << false << 7 << false << qint64(7);
        QTest::newRow("empty") << "" << 10 << false << 7 << false << qint64(7);
        QTest::newRow("letters") << "12a" << 10 << false << 7 << false << qint64(7);
    }
    void numberParsers()
    {
        QFETCH(QString, text);
        QFETCH(int, base);
        QFETCH(bool, uint16Ok);
        QFETCH(int, uint16Value);
        QFETCH(bool, int64Ok);
        QFETCH(qint64, int64Value);
        // A failed parse keeps the old value (7).
        quint16 u = 7;
        qint64 l = 7;
        QCOMPARE(StringUtil::toUInt16(text, &u, base), uint16Ok);
        QCOMPARE(int(u), uint16Value);
        QCOMPARE(StringUtil::toInt64(text, &l, base), int64Ok);
        QCOMPARE(l, int64Value);
    }
};

TOLVAR_TEST_CLASS(HostPortVersionTest)
#include "tst_host_port_version.moc"
