// Fails on purpose in the way its first argument names; the execution monitor
// tests run it as a child process and read the crash report it leaves.
#include "application_logger/application_logger.h"
#include "execution_monitor/core_crash_reporter.h"
#include "execution_monitor/execution_monitor.h"
#include "execution_monitor/monitored_thread.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <functional>
#include <thread>

// The faults must happen for real: the sanitizers are told not to turn them
// into reports of their own, the optimiser not to fold them away.
__attribute__((noinline, no_sanitize("undefined"))) void writeThroughNullPointer()
{
    volatile int *volatile pointer = nullptr;
    *pointer = 42;
}

__attribute__((noinline, no_sanitize("undefined"))) int divideByZero(int value)
{
    volatile int zero = 0;
    return value / zero;
}

#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int recurseForever(int depth)
{
    volatile char buffer[4096];
    buffer[0] = char(depth);
    return recurseForever(depth + 1) + buffer[0];
}

namespace {

void runOn(QThread *thread, const std::function<void()> &function)
{
    auto *worker = new QObject;
    worker->moveToThread(thread);
    QMetaObject::invokeMethod(worker, function, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    QCoreApplication::setOrganizationName(QStringLiteral("TolvarTest"));
    QCoreApplication::setApplicationName(QStringLiteral("crash_child"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0.1"));
    ApplicationLogger::global();
    if (mode == "hanging-handler") {
        ExecutionMonitor::setCrashWatchdogSeconds(1);
        ExecutionMonitor::setCrashReportHandler([](const QString &) {
            for (;;)
                QThread::sleep(1);
        });
    } else if (mode != "no-handler") {
        ExecutionMonitor::setCrashReportHandler(&CoreCrashReporter::onCrashReport);
    }
    QCoreApplication app(argc, argv);

    MonitoredThread thread;
    if (mode == "null-pointer-thread" || mode == "hanging-handler") {
        thread.start();
        runOn(&thread, [] { writeThroughNullPointer(); });
    } else if (mode == "stack-overflow-thread") {
        thread.setObjectName(QStringLiteral("RecursingWorker"));
        // Room for the monitor's first stack walk, which reads the symbol
        // and line tables of every loaded library (a sanitizer build's
        // frames are large); the recursion overflows any size.
        thread.setStackSize(2 * 1024 * 1024);
        thread.start();
        runOn(&thread, [] { std::printf("%d\n", recurseForever(0)); });
    } else if (mode == "divide-main" || mode == "no-handler") {
        // Nested guards on one thread: one monitor, one report.
        return ExecutionMonitor::execute(
            [] { ExecutionMonitor::execute([] { std::printf("%d\n", divideByZero(7)); }); });
    } else if (mode == "fault-while-logging") {
        // A receiver of log events runs inside the message handler.
        QObject::connect(
            ApplicationLogger::global(), &ApplicationLogger::logEvent, ApplicationLogger::global(),
            [](const LogEvent &event) {
                if (event.message().contains(QStringLiteral("fault here")))
                    writeThroughNullPointer();
            },
            Qt::DirectConnection);
        thread.start();
        runOn(&thread, [] { qWarning("fault here"); });
    } else if (mode == "null-pointer-unmonitored") {
        ExecutionMonitor::execute([] {
            std::thread plain([] { writeThroughNullPointer(); });
            plain.join();
        });
        return 0;
    } else if (mode == "throw") {
        return ExecutionMonitor::execute([] { throw 1; });
    } else {
        std::fprintf(stderr, "unknown mode\n");
        return 2;
    }
    // A failure that escaped the event loop must not end the process with 0.
    int result = 0;
    const int guarded = ExecutionMonitor::execute([&] { result = app.exec(); });
    return guarded != 0 ? guarded : result;
}
