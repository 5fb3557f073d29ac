/*
 * Checks a server's health record and its shutdown when idle. The health tests build a probe over
 * an engine with a SQLite database file and poll it until background sampling has delivered
 * values, then compare them with the files on disk. The idle test starts a separate server
 * process, reads its port from standard output, and lets timers connect and disconnect TLS clients
 * while the event loop waits for the process to end. It then compares the exit time and the order
 * of the log messages with the row's expectations.
 */
#include "server_core_testing/server_fixture.h"

#include "client_server_protocol/handshake_request.h"
#include "engine_testing/engine_test_util.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "system_info_kit/impl/sampling_thread.h"
#include "test_support/test_ca.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/tolvar_server_health_probe.h"
#include "vudov_core/data_frame.h"
#include "vudov_core/host_port.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

using system_info_kit_impl::SamplingThread;

namespace {

// Cache lifetime handed to the probes. The waits in the cache test are fractions of it: 100 ms
// stays inside the lifetime, 300 ms goes past it.
constexpr int CacheIntervalMs = 200;
// Passed to the server process as text and also used to calculate the earliest quit time, so both
// sides follow one value.
constexpr qint64 IdleTimeoutMs = 600;

// One client of the idle rows: when it connects and when it leaves, in
// milliseconds after the server started listening.
struct Visit {
    // Must lie far enough before leaveAtMs for the TLS handshake to finish, because the leaving
    // step requires a connected client. The shortest gap in the rows is 200 ms.
    int connectAtMs;
    int leaveAtMs;
};

} // namespace

// Lets QVector<Visit> travel through addColumn and QFETCH. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(QVector<Visit>)

// The health record of the server on a real database file, with the monitors
// sampling faster than the probe's cache lives.
class TolvarServerHealthProbeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SamplingThread::setSampleIntervalMs(20); }
    // The interval is a static setting of SamplingThread and would otherwise stay at 20 ms for
    // whatever runs later in the same process.
    void cleanupTestCase() { SamplingThread::setSampleIntervalMs(SamplingThread::kDefaultSampleIntervalMs); }

    void theRecordIsKeptForTheCacheInterval()
    {
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(engine.open());
        TolvarServerHealthProbe probe(engine.engine(), engine.dir().filePath(QStringLiteral("attachments")), nullptr,
                                      CacheIntervalMs);
        const TolvarServerHealth first = probe.serverHealth();
        QVERIFY(!first.isNull());
        QTest::qWait(CacheIntervalMs / 2);
        // Decided by the clock, not by the wait: a loaded machine may be late.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const TolvarServerHealth soon = probe.serverHealth();
        // With the first record stamped at t, a call at t + 100 must return the same record, while
        // one delayed to t + 250 may rightly return a new one and is not compared.
        if (before <= first.samplingTimestampInMillis() + CacheIntervalMs)
            QCOMPARE(soon.toString(), first.toString());
        // Waits 300 ms, longer than the 200 ms lifetime, so the record has expired even if the
        // previous call had just renewed it. That is why the checks below compare with soon and
        // not with first.
        QTest::qWait(CacheIntervalMs * 3 / 2);
        const TolvarServerHealth later = probe.serverHealth();
        QVERIFY(later.samplingTimestampInMillis() > soon.samplingTimestampInMillis());
        QVERIFY(later.serverUptimeInMillis() > soon.serverUptimeInMillis());
    }

    void fieldsComeFromTheMonitors_data()
    {
        QTest::addColumn<bool>("attachmentsExist");
        // A missing folder has to count as 0 bytes.
        QTest::newRow("attachments folder missing") << false;
        QTest::newRow("attachments stored") << true;
    }
    void fieldsComeFromTheMonitors()
    {
        QFETCH(bool, attachmentsExist);
        engine_test::EngineFixture engine(engine_test::sqliteStorage);
        QVERIFY(engine.open());
        const QString attachments = engine.dir().filePath(QStringLiteral("attachments"));
        if (attachmentsExist) {
            // The file lies one folder down, so its 3000 bytes are found only if subfolders are
            // counted too. It is closed at the end of this block, before the probe exists.
            QVERIFY(QDir().mkpath(attachments + QStringLiteral("/ab")));
            QFile file(attachments + QStringLiteral("/ab/cd"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(QByteArray(3000, 'x')), qint64(3000));
        }
        TolvarServerHealthProbe probe(engine.engine(), attachments, nullptr, CacheIntervalMs);
        // The first samples arrive from the monitors' threads.
        QTRY_VERIFY(probe.serverHealth().diskSpaceUsedByDatabaseInBytes() > 0
                    && probe.serverHealth().totalCpuUsageInPercents() >= 0
                    && probe.serverHealth().totalDiskSpaceInBytes() > 0);
        // Waited for separately, since the condition above says nothing about attachments and
        // their size may arrive later.
        QTRY_COMPARE(probe.serverHealth().diskSpaceUsedByAttachmentsInBytes(), qint64(attachmentsExist ? 3000 : 0));
        // One record is kept for the remaining checks, so that values compared with each other
        // belong to the same moment.
        const TolvarServerHealth health = probe.serverHealth();
        QCOMPARE(health.diskSpaceUsedByDatabaseInBytes(), QFileInfo(engine.path()).size());
        QVERIFY(health.totalDiskSpaceInBytes() >= health.diskSpaceUsedByDatabaseInBytes());
        QVERIFY(health.totalRamInBytes() >= health.freeRamInBytes());
        QVERIFY(health.ramUsedByCurrentProcessInBytes() > 0);
        // Traffic is not measured.
        QCOMPARE(health.tcpDataInputInBytesPerSecond(), 0);
        QCOMPARE(health.tcpDataOutputInBytesPerSecond(), 0);
        QCOMPARE(health.udpDataInputInBytesPerSecond(), 0);
        QCOMPARE(health.udpDataOutputInBytesPerSecond(), 0);
    }
};

// The idle detector in a real server process, with its time-out scaled from
// 60 s to 600 ms and clients over TLS that come and go at set times.
class TolvarServerIdleDetectorTest : public QObject {
    Q_OBJECT

private slots:
    void quitsAfterTheIdleTimeout_data()
    {
        QTest::addColumn<QVector<Visit>>("visits");
        QTest::addColumn<int>("earliestQuitMs");
        QTest::addColumn<QStringList>("lines");
        // The time-out of 600 ms is less than one whole second, hence the 0 in the message.
        const QString set = QStringLiteral("Idle timeout is set to 0 seconds.");
        const QString canceled = QStringLiteral("Idle timeout canceled by incoming connection.");
        const QString quit = QStringLiteral("Quit by idle timeout");
        QTest::newRow("no client") << QVector<Visit> {} << int(IdleTimeoutMs) << QStringList {set, quit};
        // The client arrives at 500 ms, before the first countdown ends at 600. Its departure at
        // 1000 starts a full new countdown, giving 1600 ms at the earliest.
        QTest::newRow("one client") << QVector<Visit> {{500, 1000}} << int(1000 + IdleTimeoutMs)
                                    << QStringList {set, canceled, set, quit};
        // The visits overlap: when the first client leaves at 300 ms the second is still there, so
        // no countdown may start until 700. Hence a single cancellation, one further start, and
        // 1300 ms as the earliest quit.
        QTest::newRow("two clients") << QVector<Visit> {{100, 300}, {150, 700}} << int(700 + IdleTimeoutMs)
                                     << QStringList {set, canceled, set, quit};
    }
    void quitsAfterTheIdleTimeout()
    {
        QFETCH(QVector<Visit>, visits);
        QFETCH(int, earliestQuitMs);
        QFETCH(QStringList, lines);
        const test_support::TestCa &ca = test_support::TestCa::instance();
        QVERIFY2(ca.isValid(), qPrintable(ca.errorString()));
        QProcess server;
        // Port 0 lets the system pick a free port; the real one comes back in the first line of
        // the server's output.
        server.start(
            QStringLiteral(TOLVAR_SERVER_PROBE_PATH),
            tolvar_server_core_test::probeArguments(QStringLiteral("127.0.0.1:0"), {QString::number(IdleTimeoutMs)}));
        // Counted from the line printed once the server listens.
        QVERIFY(server.waitForReadyRead(30000));
        QElapsedTimer sinceListening;
        sinceListening.start();
        const quint16 port = HostPort::fromString(QString::fromUtf8(server.readLine().trimmed())).port();
        QVERIFY(port != 0);
        // Stays -1 while the server runs, and the wait below ends once it is set.
        qint64 quitMs = -1;
        connect(&server, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                [&] { quitMs = sinceListening.elapsed(); });

        // One slot per visit, sized in advance because the timer callbacks only index into the
        // vectors. A leaving time of -1 means the client has not left.
        std::vector<std::unique_ptr<LoopbackProtocolClient>> clients(visits.size());
        std::vector<qint64> leftAtMs(visits.size(), -1);
        for (int i = 0; i < visits.size(); ++i) {
            // The index is captured by value since the loop has moved on when the timer fires,
            // which happens only once the event loop runs in the wait below.
            QTimer::singleShot(visits[i].connectAtMs, this, [&, i] {
                clients[i] = std::make_unique<LoopbackProtocolClient>();
                // The server makes a connection of it once its first bytes came.
                LoopbackProtocolClient *client = clients[i].get();
                // Connected before the connection attempt so the signal cannot be missed. Client
                // and port are copied because this callback outlives the enclosing lambda.
                connect(client->socket(), &QSslSocket::encrypted, client, [client, port] {
                    client->send(
                        client_server_protocol::HandshakeRequest(1, 21, HostPort(QStringLiteral("127.0.0.1"), port)));
                });
                client->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port, {ca.caCertificate()});
            });
            QTimer::singleShot(visits[i].leaveAtMs, this, [&, i] {
                // A failure here returns from the lambda only; the -1 left in leftAtMs then stops
                // the test after the wait.
                QVERIFY(clients[i] && clients[i]->isConnected());
                clients[i]->disconnectFromHost();
                leftAtMs[i] = sinceListening.elapsed();
            });
        }
        QVERIFY(LoopbackProtocolClient::waitUntil([&] { return quitMs >= 0; }, 30000));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 0);
        qint64 lastLeftMs = 0;
        for (qint64 left : leftAtMs) {
            QVERIFY(left >= 0);
            lastLeftMs = qMax(lastLeftMs, left);
        }
        // The planned time is raised to the measured one if a client left late: leaving at 1100
        // instead of 1000 moves the bound from 1600 to 1700. The 50 ms allow for the test's clock
        // starting after the server's. Without clients, lastLeftMs is 0 and the bound rests on
        // 600.
        QVERIFY2(quitMs >= qMax<qint64>(earliestQuitMs, lastLeftMs + IdleTimeoutMs) - 50,
                 qPrintable(QString::number(quitMs)));
        QStringList actual;
        for (const QByteArray &line : server.readAllStandardError().split('\n')) {
            for (const QString &wanted : lines) {
                if (QString::fromUtf8(line).contains(wanted)) {
                    actual << wanted;
                    // The same text can occur twice in the expected list; without the break, one
                    // log line would be counted once for each occurrence.
                    break;
                }
            }
        }
        QCOMPARE(actual, lines);
    }
};

TOLVAR_TEST_CLASS(TolvarServerHealthProbeTest)
TOLVAR_TEST_CLASS(TolvarServerIdleDetectorTest)
#include "tst_health_probe_and_idle_detector.moc"
