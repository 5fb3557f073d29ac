#include "test_support/test_ca.h"
#include "test_support/test_peer.h"
#include "test_support/test_registry.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <QTest>

using test_support::TestCa;
using test_support::TestPeer;

// The peer helper on a real TLS server: openssl s_server with the test CA's
// server certificate, answered by a QSslSocket.
class TestPeerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(TestCa::instance().isValid(), qPrintable(TestCa::instance().errorString())); }

    void tlsPeerIsTrustedOnlyThroughItsCa_data()
    {
        QTest::addColumn<bool>("trustTestCa");
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("test CA, localhost") << true << QStringLiteral("localhost") << true;
        QTest::newRow("test CA, 127.0.0.1") << true << QStringLiteral("127.0.0.1") << true;
        QTest::newRow("unrelated CA") << false << QStringLiteral("localhost") << false;
    }

    void tlsPeerIsTrustedOnlyThroughItsCa()
    {
        QFETCH(bool, trustTestCa);
        QFETCH(QString, hostName);
        QFETCH(bool, encrypted);
        const TestCa &ca = TestCa::instance();
        TestPeer peer;
        peer.setProgram(QStringLiteral("openssl"), {"s_server", "-accept", "127.0.0.1:{port}", "-cert",
                                                    ca.serverCertificatePath(), "-key", ca.serverKeyPath(), "-www"});
        QVERIFY2(peer.start(), qPrintable(peer.errorString()));

        QSslSocket socket;
        QSslConfiguration configuration = socket.sslConfiguration();
        configuration.setCaCertificates({trustTestCa ? ca.caCertificate() : ca.otherCaCertificate()});
        socket.setSslConfiguration(configuration);
        socket.connectToHostEncrypted(hostName, peer.port());
        QCOMPARE(socket.waitForEncrypted(10000), encrypted);
        if (!encrypted) {
            QVERIFY(!socket.sslHandshakeErrors().isEmpty());
            return;
        }
        socket.write("GET / HTTP/1.0\r\n\r\n");
        QByteArray reply;
        while (!reply.contains("\r\n") && socket.waitForReadyRead(10000))
            reply += socket.readAll();
        QVERIFY2(reply.startsWith("HTTP/1.0 200"), reply.constData());
    }

    void peerThatNeverBecomesReadyFailsWithItsOutput_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("silent forever") << QStringLiteral("echo warming up; exec sleep 30")
                                        << QStringLiteral("was not ready within 300 ms");
        QTest::newRow("ends at once") << QStringLiteral("echo no config; exit 3")
                                      << QStringLiteral("ended (exit code 3)");
    }

    void peerThatNeverBecomesReadyFailsWithItsOutput()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        TestPeer peer;
        peer.setQuiet(true);
        peer.setReadyTimeoutMs(300);
        peer.setProgram(QStringLiteral("sh"), {"-c", script});
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!peer.start());
        QVERIFY2(peer.errorString().contains(expected), qPrintable(peer.errorString()));
        QVERIFY2(peer.errorString().contains(script.section(QLatin1Char(';'), 0, 0).mid(5)),
                 qPrintable(peer.errorString()));
        QVERIFY(!peer.isRunning());
    }

    void readyLineAndPlaceholders()
    {
        TestPeer peer;
        peer.setReadyLine(
            QRegularExpression(QStringLiteral("^ready (\\d+) (\\S+)$"), QRegularExpression::MultilineOption));
        peer.setProgram(QStringLiteral("sh"), {"-c", "echo ready {port} {dir}; exec sleep 30"});
        QVERIFY2(peer.start(), qPrintable(peer.errorString()));
        QCOMPARE(QString::fromLocal8Bit(peer.output()).trimmed(),
                 QStringLiteral("ready %1 %2").arg(peer.port()).arg(peer.folder()));
        // SIGTERM ends sleep; it does not exit normally.
        QCOMPARE(peer.stop(), -1);
        QVERIFY(!peer.isRunning());
    }
};

TOLVAR_TEST_CLASS(TestPeerTest)
#include "tst_test_peer.moc"
