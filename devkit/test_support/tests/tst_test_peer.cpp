/*
 * Runs real child processes through TestPeer and checks how they become ready, fail, stop and end.
 * The TLS tests start openssl s_server with certificates from TestCa and connect a QSslSocket to
 * it; the others use short sh scripts whose output and exit are known. The last test starts a
 * separate program that aborts or kills itself while its own peer still runs, then watches that
 * peer's process id through /proc, so it needs Linux.
 */
#include "test_support/test_ca.h"
#include "test_support/test_peer.h"
#include "test_support/test_registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QTest>

#include <signal.h>

using test_support::TestCa;
using test_support::TestPeer;

namespace {

// Running and not a zombie: a peer left to a parent that never reaps it has
// ended all the same.
bool isAlive(qint64 pid)
{
    // The second field of the stat line is the command name in parentheses, which may itself hold
    // spaces or a ")", so the search goes from the end. In "123 (sh) S 1" the last ")" is at 7 and
    // the state letter at 9. A file that cannot be opened counts as a process that is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end > 0 && line.mid(end + 2, 1) != "Z";
}

} // namespace

// The peer helper on a real TLS server: openssl s_server with the test CA's
// server certificate, answered by a QSslSocket.
class TestPeerTest : public QObject {
    Q_OBJECT

private slots:
    // When this fails, QTest runs none of the other test functions, so they can use the
    // certificate paths without checking again.
    void initTestCase() { QVERIFY2(TestCa::instance().isValid(), qPrintable(TestCa::instance().errorString())); }

    void tlsPeerIsTrustedOnlyThroughItsCa_data()
    {
        QTest::addColumn<bool>("trustTestCa");
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<bool>("encrypted");
        // The two accepted rows reach the same server by name and by address, so its certificate
        // has to cover both.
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
        // TestPeer replaces {port} with the number that port() returns. With -www the server
        // answers a GET with a status page, which the end of the test reads.
        peer.setProgram(QStringLiteral("openssl"), {"s_server", "-accept", "127.0.0.1:{port}", "-cert",
                                                    ca.serverCertificatePath(), "-key", ca.serverKeyPath(), "-www"});
        QVERIFY2(peer.start(), qPrintable(peer.errorString()));

        QSslSocket socket;
        QSslConfiguration configuration = socket.sslConfiguration();
        // This replaces the socket's whole CA list, so the system's certificates cannot make the
        // unrelated row succeed.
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
        // One read may bring only part of the status line, so the loop goes on to the first line
        // end, or until a wait fails.
        while (!reply.contains("\r\n") && socket.waitForReadyRead(10000))
            reply += socket.readAll();
        QVERIFY2(reply.startsWith("HTTP/1.0 200"), reply.constData());
    }

    void peerThatNeverBecomesReadyFailsWithItsOutput_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        // Each script must begin with "echo TEXT;" because the test takes the output it looks for
        // from there. The 300 ms in the expected text has to match the timeout set in the test.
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
        // The error must also quote what the peer printed. For "echo warming up; exec sleep 30"
        // the part before the semicolon is "echo warming up", and dropping its first five
        // characters leaves "warming up".
        QVERIFY2(peer.errorString().contains(script.section(QLatin1Char(';'), 0, 0).mid(5)),
                 qPrintable(peer.errorString()));
        QVERIFY(!peer.isRunning());
    }

    void readyLineAndPlaceholders()
    {
        TestPeer peer;
        peer.setReadyLine(
            QRegularExpression(QStringLiteral("^ready (\\d+) (\\S+)$"), QRegularExpression::MultilineOption));
        // exec puts sleep in the shell's place under the same process id, so the signal from
        // stop() reaches sleep itself and no child of the shell is left behind.
        peer.setProgram(QStringLiteral("sh"), {"-c", "echo ready {port} {dir}; exec sleep 30"});
        QVERIFY2(peer.start(), qPrintable(peer.errorString()));
        // The script printed the values it was given, so equality shows that both placeholders
        // were filled with what port() and folder() report.
        QCOMPARE(QString::fromLocal8Bit(peer.output()).trimmed(),
                 QStringLiteral("ready %1 %2").arg(peer.port()).arg(peer.folder()));
        // SIGTERM ends sleep; it does not exit normally.
        QCOMPARE(peer.stop(), -1);
        QVERIFY(!peer.isRunning());
    }

    // A test process that ends without stopping its peer takes the peer
    // with it, whichever way it ends.
    void peerEndsWithItsTestProcess_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("abort") << QStringLiteral("abort");
        QTest::newRow("SIGKILL") << QStringLiteral("kill");
    }
    void peerEndsWithItsTestProcess()
    {
        QFETCH(QString, ending);
        QProcess child;
        child.start(QStringLiteral(ABORT_CHILD_PATH), {ending});
        QVERIFY(child.waitForFinished(30000));
        // Both endings are signals, which QProcess reports as a crash. A child whose peer did not
        // start returns 1 normally and fails here.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        const QStringList words = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(' ');
        QVERIFY2(words.size() == 3 && words[0] == QLatin1String("peer"),
                 qPrintable(QString::fromLocal8Bit(child.readAllStandardError())));
        const qint64 pid = words[1].toLongLong();
        // toLongLong() gives 0 for text that is not a number, and kill() with 0 would signal the
        // whole process group of this test.
        QVERIFY(pid > 0);
        // The child could not clean up its peer's folder.
        QDir(words[2]).removeRecursively();
        // The peer may end a little after the child, so its state is polled for up to ten seconds.
        const bool ended = QTest::qWaitFor([pid] { return !isAlive(pid); }, 10000);
        // A survivor is killed before the test fails, or it would sleep on for up to 600 seconds.
        if (!ended)
            ::kill(pid_t(pid), SIGKILL);
        QVERIFY2(ended, "the peer outlived its test process");
    }
};

TOLVAR_TEST_CLASS(TestPeerTest)
#include "tst_test_peer.moc"
