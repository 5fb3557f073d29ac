/*
 * Starts the crash_child program once per test, in a mode that makes it fail in one particular
 * way, and checks what remains: exit status, standard error and report files. runChild gives every
 * run a fresh temporary home, so the reports it collects belong to that run alone. After a
 * reported fault the child is expected to exit by itself with 0x15; a signal left to its default
 * action shows as CrashExit instead. Tests that need the monitor to catch a fault signal skip
 * themselves when AddressSanitizer keeps those signals.
 */
#include "test_support/test_registry.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// GCC defines the macro under AddressSanitizer. For a build the macro does not cover, such as one
// with ThreadSanitizer, the environment variable has to be set for the test run; its value does
// not matter.
bool sanitizerBuild()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return qEnvironmentVariableIsSet("TOLVAR_SANITIZER_BUILD");
#endif
}

// AddressSanitizer lets the monitor take the fault signals unless it is told
// to keep them for itself.
bool sanitizerOwnsFaultSignals()
{
    return sanitizerBuild() && qgetenv("ASAN_OPTIONS").contains("allow_user_segv_handler=0");
}

struct ChildRun {
    // After a CrashExit this holds the number of the signal that ended the child.
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    // The contents of the report files, one entry per file.
    QStringList reports;
    QByteArray errorOutput;
};

ChildRun runChild(const QString &mode)
{
    ChildRun run;
    // The directory is deleted when this object goes out of scope, so the reports have to be read
    // before the return.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    // Setting HOME alone is not enough: an inherited XDG_DATA_HOME would take precedence and lead
    // the child to the user's real data directory.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CRASH_CHILD_PATH), {mode});
    // A child still running after two minutes is killed; the second wait collects its exit status,
    // so a hang ends as a CrashExit and not as a blocked test.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    run.errorOutput = process.readAllStandardError();
    // The two middle directories are the organization and application names that crash_child.cpp
    // sets, so both places have to change together. A missing directory lists no files, which
    // leaves reports empty.
    const QDir reports(home.filePath(QStringLiteral("data/TolvarTest/crash_child/Crash Reports")));
    const QFileInfoList files = reports.entryInfoList({QStringLiteral("*.log")}, QDir::Files);
    for (const QFileInfo &file : files) {
        QFile report(file.absoluteFilePath());
        if (report.open(QIODevice::ReadOnly))
            run.reports << QString::fromUtf8(report.readAll());
    }
    return run;
}

// The report's call stack lines.
QStringList callStack(const QString &report)
{
    const int start = report.indexOf(QStringLiteral("Call stack:\n"));
    const int end = report.indexOf(QStringLiteral("\n\nSorry, but this error is unrecoverable"));
    // A missing end mark gives -1, which is below any valid start, so this covers both marks.
    if (start < 0 || end < start)
        return {};
    // 12 is the length of the heading with its line break: with start 100 and end 150, the 38
    // characters from 112 on are taken. An empty stack gives a list with one empty string, not an
    // empty list, since split keeps empty parts.
    return report.mid(start + 12, end - start - 12).split(QLatin1Char('\n'));
}

// The quotation marks belong to the expected text, because the report puts its message between
// them.
const char *const kAccessViolation =
    "\"The thread tried to read from or write to a virtual address that it does not have appropriate access to.\"";

} // namespace

class CrashReportTest : public QObject {
    Q_OBJECT

private slots:
    void nullPointerOnMonitoredThread()
    {
        if (sanitizerOwnsFaultSignals())
            QSKIP("AddressSanitizer owns SIGSEGV in this run and reports the fault itself");
        const ChildRun run = runChild(QStringLiteral("null-pointer-thread"));
        // NormalExit means that the process left through an exit call and was not ended by the
        // signal.
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0x15);
        QCOMPARE(run.reports.size(), 1);
        const QString report = run.reports.first();
        // The head of the file ends its lines with "\r\n", the report text after it with "\n"
        // alone; the checks rely on that difference.
        QVERIFY(report.startsWith(QStringLiteral("Please, send this crash report to application manufacturer.\r\n\r\n"
                                                 "Timestamp: ")));
        QVERIFY(report.contains(QStringLiteral("\r\nApplication: crash_child\r\nVersion: 1.0.0.1\r\nPlatform: ")));
        QVERIFY(report.contains(QStringLiteral("\r\n\r\nUnable to continue because of a hardware or system error:\n\n")
                                + QLatin1String(kAccessViolation) + QStringLiteral("\n\nThread: MonitoredThread\n\n")));
        QVERIFY(
            report.endsWith(QStringLiteral("\n\nSorry, but this error is unrecoverable, application will be closed.")));
        const QStringList frames = callStack(report);
        QVERIFY2(!frames.isEmpty(), qPrintable(report));
        // The first frame is the faulting function, with module and line.
        QVERIFY2(frames.first().contains(QStringLiteral("execution_monitor_crash_child - writeThroughNullPointer()")),
                 qPrintable(report));
        // The line part appears only when source lines are found, so the child has to be built
        // with debug information.
        QVERIFY2(frames.first().contains(QStringLiteral(", line: ")), qPrintable(report));
        // This frame lies beyond the event loop that ran the faulting call, so the walk has to get
        // from the signal's context through the Qt library's frames.
        QVERIFY2(report.contains(QStringLiteral("MonitoredThread::run()")), qPrintable(report));
    }

    void divisionByZeroOnMainThread()
    {
        if (sanitizerOwnsFaultSignals())
            QSKIP("AddressSanitizer owns SIGFPE in this run and reports the fault itself");
        const ChildRun run = runChild(QStringLiteral("divide-main"));
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0x15);
        // The child nests two execute calls in this mode; the fault must still give one report,
        // not one per guard.
        QCOMPARE(run.reports.size(), 1);
        const QString report = run.reports.first();
        QVERIFY2(report.contains(QStringLiteral("\"The thread tried to divide an integer value by an integer divisor "
                                                "of zero.\"\n\nThread: Main Thread\n\n")),
                 qPrintable(report));
        QVERIFY2(callStack(report).first().contains(QStringLiteral("divideByZero(int)")), qPrintable(report));
    }

    void stackOverflowOnMonitoredThread()
    {
        if (sanitizerOwnsFaultSignals())
            QSKIP("AddressSanitizer owns SIGSEGV in this run and reports the overflow itself");
        // Without a sanitizer each recursive call takes at least 4096 bytes, so the child's 2 MiB
        // stack is used up within 512 calls.
        const ChildRun run = runChild(QStringLiteral("stack-overflow-thread"));
        QCOMPARE(run.exitCode, 0x15);
        QCOMPARE(run.reports.size(), 1);
        QVERIFY2(run.reports.first().contains(
                     QStringLiteral("\"The thread used up its stack.\"\n\nThread: RecursingWorker\n\n")),
                 qPrintable(run.reports.first()));
        QVERIFY(run.reports.first().contains(QStringLiteral("recurseForever(int)")));
    }

    // The fault happens inside the message handler (a receiver of log
    // events): the report must still reach the logger and its file.
    void faultWhileLoggingStillWritesTheReport()
    {
        if (sanitizerOwnsFaultSignals())
            QSKIP("AddressSanitizer owns SIGSEGV in this run and reports the fault itself");
        // The receiver is connected directly, so the faulting thread is still inside its qWarning
        // call while the report is made.
        const ChildRun run = runChild(QStringLiteral("fault-while-logging"));
        QCOMPARE(run.exitCode, 0x15);
        QCOMPARE(run.reports.size(), 1);
        QVERIFY2(run.reports.first().contains(QLatin1String(kAccessViolation)), qPrintable(run.reports.first()));
    }

    void faultOnUnmonitoredThreadTakesItsDefaultCourse()
    {
        // The child's main thread is inside execute in this mode, but the fault comes on a plain
        // std::thread, which has no monitor of its own. No skip is needed, since both possible
        // courses are checked below.
        const ChildRun run = runChild(QStringLiteral("null-pointer-unmonitored"));
        QVERIFY(run.reports.isEmpty());
        if (sanitizerBuild()) {
            // The former course here is the sanitizer's own report.
            QVERIFY2(run.errorOutput.contains("AddressSanitizer: SEGV")
                         || run.errorOutput.contains("ThreadSanitizer:DEADLYSIGNAL"),
                     run.errorOutput.constData());
            QVERIFY(run.exitCode != 0x15);
            return;
        }
        QCOMPARE(run.exitStatus, QProcess::CrashExit);
        QCOMPARE(run.exitCode, int(SIGSEGV));
    }

    void withoutHandlerTheReportIsLogged()
    {
        if (sanitizerOwnsFaultSignals())
            QSKIP("AddressSanitizer owns SIGFPE in this run and reports the fault itself");
        const ChildRun run = runChild(QStringLiteral("no-handler"));
        // The exit code is the same as with a handler; what changes is that the text goes to the
        // log and no file is written.
        QCOMPARE(run.exitCode, 0x15);
        QVERIFY(run.reports.isEmpty());
        QVERIFY2(run.errorOutput.contains(" CRITICAL ExecutionMonitorImpl::onUnhandledException:"),
                 run.errorOutput.constData());
        QVERIFY(run.errorOutput.contains("\"Unable to continue because of a hardware or system error:"));
    }

    void hangingHandlerIsEndedByTheWatchdog()
    {
        if (sanitizerOwnsFaultSignals())
            QSKIP("AddressSanitizer owns SIGSEGV in this run");
        // The child sets the watchdog to one second and installs a handler that sleeps forever, so
        // the alarm's default action has to end the process.
        const ChildRun run = runChild(QStringLiteral("hanging-handler"));
        QCOMPARE(run.exitStatus, QProcess::CrashExit);
        QCOMPARE(run.exitCode, int(SIGALRM));
    }

    void thrownExceptionEndsMainWithOne()
    {
        // An exception is not a fault signal: execute logs it and returns 1, which the child's
        // main passes on as its exit code. No crash report is made.
        const ChildRun run = runChild(QStringLiteral("throw"));
        QCOMPARE(run.exitStatus, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.reports.isEmpty());
        QVERIFY(run.errorOutput.contains(" CRITICAL ExecutionMonitor::execute:"));
        QVERIFY(run.errorOutput.contains(" - Unexpected exception\r\n"));
    }
};

// The class with Q_OBJECT is defined in a source file, not a header, so its moc output has to be
// included after it.
TOLVAR_TEST_CLASS(CrashReportTest)
#include "tst_crash_reports.moc"
