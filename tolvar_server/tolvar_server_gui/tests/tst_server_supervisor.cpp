/*
 * Runs a ServerSupervisor against a stub program instead of the real server and checks when it
 * starts, restarts, gives up and stops the process. TOLVAR_STUB_MODE selects the stub's behaviour
 * and the launch options go through the global Config; both are process-wide, so a test sets them
 * before it calls start(), and init() puts the defaults back for the next one. Signal spies, the
 * stub's output and captured log lines then show what the supervisor did. The delays are cut to
 * 300 ms, and the timing checks are derived from them.
 */
#include "application_logger/application_logger.h"
#include "gui_test_home.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_gui/config.h"
#include "tolvar_server_gui/server_launch_config.h"
#include "tolvar_server_gui/server_supervisor.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Also sets the length of the "nothing more happens" checks: they wait 2 * 300 + 100 = 700 ms,
// time enough for two restarts that must not come.
constexpr int ShortRestartDelayMs = 300;
// A stop that blocked for this wait would stall the event loop for about 300 ms, far above the 50
// ms that stopNeverBlocks() allows. Keep the two well apart when changing either.
constexpr int ShortFinishWaitMs = 300;

ServerSupervisor::Options stubOptions(const QString &program = QStringLiteral(SERVER_STUB_PATH))
{
    ServerSupervisor::Options options;
    options.programPath = program;
    options.restartDelayMs = ShortRestartDelayMs;
    options.finishWaitMs = ShortFinishWaitMs;
    return options;
}

// The stand-in's standard output, gathered as it arrives.
struct Output {
    // Grows in chunks that may end in the middle of a line, so tests wait for a marker text before
    // they rely on the content.
    QByteArray bytes;

    explicit Output(QProcess *process)
    {
        // Reading here drains the process's own buffer, so a test has to look in bytes and not
        // read from the process again.
        QObject::connect(process, &QProcess::readyReadStandardOutput, process,
                         [this, process] { bytes += process->readAllStandardOutput(); });
    }

    // The stub prints one "arg:" line per argument; "arg:--listen" gives "--listen". An argument
    // with a space stays one entry, which shows how the options were split.
    QStringList arguments() const
    {
        QStringList arguments;
        for (const QByteArray &line : bytes.split('\n')) {
            if (line.startsWith("arg:"))
                arguments << QString::fromUtf8(line.mid(4));
        }
        return arguments;
    }
};

// The values in the order they were signalled. Comparing the whole list also catches a repeated
// signal: {true, false} means exactly one change each way.
QList<bool> runningChanges(const QSignalSpy &spy)
{
    QList<bool> changes;
    for (const QList<QVariant> &arguments : spy)
        changes << arguments.at(0).toBool();
    return changes;
}

} // namespace

// The server's process and its policy, without a form.
class ServerSupervisorTest : public QObject {
    Q_OBJECT

private:
    GuiTestHome m_home;
    QTemporaryDir m_storage;

private slots:
    void initTestCase()
    {
        m_home.install(QStringLiteral("Tolvar Server GUI supervisor"));
        ApplicationLogger::global();
        QVERIFY(Config::global() != nullptr);
    }

    // Qt Test calls this before each test function and each data row, so a mode or saved options
    // left by the previous one do not carry over.
    void init()
    {
        qputenv("TOLVAR_STUB_MODE", "run");
        ServerLaunchConfig config;
        config.m_listenHost = QStringLiteral("127.0.0.1");
        config.m_listenPort = 7777;
        config.m_storageDir = m_storage.path();
        config.applyTo(Config::global());
    }

    // An end the user did not ask for brings the server back after the
    // delay, again and again, with the running state kept; Stop ends that.
    void unaskedEndRestarts_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("exit") << QByteArray("exit");
        QTest::newRow("crash") << QByteArray("crash");
    }

    void unaskedEndRestarts()
    {
        QFETCH(QByteArray, mode);
        qputenv("TOLVAR_STUB_MODE", mode);
        ServerSupervisor supervisor(stubOptions());
        QSignalSpy running(&supervisor, &ServerSupervisor::runningChanged);
        QSignalSpy started(supervisor.process(), &QProcess::started);
        QElapsedTimer timer;
        timer.start();
        supervisor.start();
        // The third start comes after two restarts, so at least 2 * 300 = 600 ms must have passed
        // since start().
        QTRY_VERIFY_WITH_TIMEOUT(started.count() >= 3, 10000);
        // Each restart waited for the delay.
        QVERIFY(timer.elapsed() >= 2 * ShortRestartDelayMs);
        // The stub has ended for the third time and the next restart is pending. No process runs
        // now, yet the only signalled change is still the first true.
        QTRY_VERIFY(supervisor.restartTimer()->isActive());
        QCOMPARE(runningChanges(running), QList<bool>({true}));
        QVERIFY(supervisor.keepsRunning());

        // Stopped between two processes, with only the timer pending. There is no process end to
        // wait for, so the checks below expect the new state at once.
        supervisor.stop();
        QCOMPARE(runningChanges(running), QList<bool>({true, false}));
        QVERIFY(!supervisor.keepsRunning());
        QVERIFY(!supervisor.restartTimer()->isActive());
        const int starts = started.count();
        QTest::qWait(2 * ShortRestartDelayMs + 100);
        QCOMPARE(started.count(), starts);
    }

    // QProcess reports a program that cannot be launched through errorOccurred and emits no
    // finished() for it, unlike a stub that exits or crashes. The temporary directory is empty, so
    // the path names no file.
    void missingProgramIsNotRetried()
    {
        QTemporaryDir dir;
        ServerSupervisor supervisor(stubOptions(dir.filePath(QStringLiteral("tolvar_server_app"))));
        QSignalSpy errors(supervisor.process(), &QProcess::errorOccurred);
        supervisor.start();
        QTRY_COMPARE(errors.count(), 1);
        QTRY_VERIFY(!supervisor.isRunning());
        QVERIFY(!supervisor.keepsRunning());
        QTest::qWait(2 * ShortRestartDelayMs + 100);
        QCOMPARE(errors.count(), 1);
        QVERIFY(!supervisor.restartTimer()->isActive());
    }

    // The check runs before the restart too; a failing one halts the
    // server: still wanted, shown running, not started again.
    void failingCheckHaltsTheRestart()
    {
        qputenv("TOLVAR_STUB_MODE", "exit");
        ServerSupervisor supervisor(stubOptions());
        int checks = 0;
        // True for the first call only: the first start passes, and the check before the restart
        // fails. Hence two checks but a single started signal below.
        supervisor.setStartCheck([&checks] { return ++checks == 1; });
        QSignalSpy started(supervisor.process(), &QProcess::started);
        test_support::LogCapture log;
        supervisor.start();
        QTRY_COMPARE(checks, 2);
        QCOMPARE(started.count(), 1);
        QCOMPARE(log.matching(QStringLiteral("Restarting...")).size(), 1);
        QVERIFY(supervisor.keepsRunning());
        // isRunning() follows what the supervisor intends, not the process, which is NotRunning
        // here. Only stop() clears it in this state.
        QVERIFY(supervisor.isRunning());
        QCOMPARE(supervisor.process()->state(), QProcess::NotRunning);
        QVERIFY(!supervisor.restartTimer()->isActive());
        supervisor.stop();
        QVERIFY(!supervisor.isRunning());
    }

    void secondStartChangesNothing()
    {
        ServerSupervisor supervisor(stubOptions());
        Output output(supervisor.process());
        supervisor.start();
        QTRY_VERIFY(output.bytes.contains("stub running"));
        // Captured from here on, after the first start has logged its options, so such a line can
        // only come from the second call.
        test_support::LogCapture log;
        supervisor.start();
        QCOMPARE(log.matching(QStringLiteral("Server is already started.")).size(), 1);
        QVERIFY(log.matching(QStringLiteral("Starting server with options:")).isEmpty());
        supervisor.stop();
        QTRY_VERIFY(!supervisor.isRunning());
        // A normal exit shows that the stub ended itself on the stop request and was not killed.
        QCOMPARE(supervisor.process()->exitStatus(), QProcess::NormalExit);
    }

    // A server that ignores SIGTERM: the loop runs on while it is stopped,
    // and SIGKILL ends it once the wait passed.
    void stopNeverBlocks()
    {
        qputenv("TOLVAR_STUB_MODE", "ignore-term");
        ServerSupervisor supervisor(stubOptions());
        Output output(supervisor.process());
        supervisor.start();
        // Without this wait the stop could reach the stub before it ignores SIGTERM, and it would
        // end at once.
        QTRY_VERIFY(output.bytes.contains("stub ignoring SIGTERM"));

        QElapsedTimer sinceTick;
        qint64 longestStallMs = 0;
        QTimer ticker;
        ticker.setInterval(5);
        // restart() returns the time since the previous tick, so the maximum is the longest gap in
        // which the loop handled no timer. Ticks are due every 5 ms; a blocking stop would show up
        // as one large gap.
        connect(&ticker, &QTimer::timeout, this, [&] { longestStallMs = qMax(longestStallMs, sinceTick.restart()); });
        QElapsedTimer sinceStop;
        // Inside the loop, between two ticks.
        QTimer::singleShot(20, this, [&] {
            sinceStop.start();
            supervisor.stop();
        });
        // Halfway through the wait SIGTERM has changed nothing.
        QProcess::ProcessState halfwayState = QProcess::NotRunning;
        // Due at 20 + 300 / 2 = 170 ms, about 150 ms after the stop. The NotRunning it starts with
        // makes the test fail if this never fires.
        QTimer::singleShot(20 + ShortFinishWaitMs / 2, this, [&] { halfwayState = supervisor.process()->state(); });
        QEventLoop loop;
        qint64 endedAfterMs = -1;
        connect(supervisor.process(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, [&] {
            endedAfterMs = sinceStop.elapsed();
            loop.quit();
        });
        // Keeps the test from hanging if the process never ends; endedAfterMs then stays -1 and
        // fails its check below.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        sinceTick.start();
        ticker.start();
        loop.exec();
        ticker.stop();
        QCOMPARE(supervisor.process()->state(), QProcess::NotRunning);
        QVERIFY2(longestStallMs < 50, qPrintable(QStringLiteral("stalled %1 ms").arg(longestStallMs)));
        QCOMPARE(halfwayState, QProcess::Running);
        QVERIFY(endedAfterMs > ShortFinishWaitMs / 2);
        // On Unix QProcess reports an end by an uncaught signal as CrashExit, which tells SIGKILL
        // from an orderly exit.
        QCOMPARE(supervisor.process()->exitStatus(), QProcess::CrashExit);
        QVERIFY(!supervisor.isRunning());
        QVERIFY(!supervisor.restartTimer()->isActive());
    }

    // Quitting waits; the server that ignores SIGTERM is killed after it.
    void stopAndWaitKillsAfterTheWait()
    {
        qputenv("TOLVAR_STUB_MODE", "ignore-term");
        ServerSupervisor supervisor(stubOptions());
        Output output(supervisor.process());
        supervisor.start();
        QTRY_VERIFY(output.bytes.contains("stub ignoring SIGTERM"));
        QElapsedTimer timer;
        timer.start();
        supervisor.stopAndWait();
        // Here the call itself must take the full 300 ms, in contrast to stop(), which returns
        // while the wait still runs.
        QVERIFY(timer.elapsed() >= ShortFinishWaitMs);
        // The killed process may not have been collected yet when stopAndWait() returns, so the
        // state is polled.
        QTRY_COMPARE(supervisor.process()->state(), QProcess::NotRunning);
        QCOMPARE(supervisor.process()->exitStatus(), QProcess::CrashExit);
        QVERIFY(!supervisor.isRunning());
    }

    // From the saved options, the password as it was typed; only the log
    // line masks it.
    void startsWithTheSavedArguments()
    {
        // The space checks both sides: the stub must get the path as one argument, and the log
        // line must quote it.
        const QString storage = m_storage.filePath(QStringLiteral("with space"));
        ServerLaunchConfig config;
        config.m_listenHost = QStringLiteral("127.0.0.1");
        config.m_listenPort = 7788;
        config.m_storageDir = storage;
        // The single quotes group the words and are removed in splitting: the stub receives
        // Sentinel p4ss as one argument, without quotes.
        config.m_otherOptions = QStringLiteral("--create-admin --username boss --password 'Sentinel p4ss'");
        config.applyTo(Config::global());
        ServerSupervisor supervisor(stubOptions());
        Output output(supervisor.process());
        test_support::LogCapture log;
        supervisor.start();
        QTRY_VERIFY(output.bytes.contains("stub running"));
        QCOMPARE(
            output.arguments(),
            QStringList({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:7788"), QStringLiteral("--storage-dir"),
                         storage, QStringLiteral("--create-admin"), QStringLiteral("--username"),
                         QStringLiteral("boss"), QStringLiteral("--password"), QStringLiteral("Sentinel p4ss")}));
        // The text is compared whole, including the space after the mask, so a change in quoting
        // or spacing of the log line fails here.
        QCOMPARE(log.matching(QStringLiteral("Starting server with options:")).first().message,
                 QStringLiteral("Starting server with options: --listen 127.0.0.1:7788 --storage-dir '%1' "
                                "--create-admin --username boss --password *** ")
                     .arg(storage));
        supervisor.stop();
        QTRY_VERIFY(!supervisor.isRunning());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below it.
TOLVAR_TEST_CLASS(ServerSupervisorTest)
#include "tst_server_supervisor.moc"
