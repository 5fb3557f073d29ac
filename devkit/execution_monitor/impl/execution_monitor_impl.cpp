/*
 * Composes the crash report on the faulting thread, delivers it and ends the process.
 * onUnhandledException walks the stack from the fault's context, joins the result with the cause
 * and the thread's name, and passes the text to the installed handler or, without one, to the log.
 * It finishes with _exit, so no static destructors or atexit functions run in the damaged process.
 */
#include "execution_monitor/impl/execution_monitor_impl.h"

#include "execution_monitor/execution_monitor.h"
#include "execution_monitor/impl/stack_walker_impl_linux.h"

#include <QCoreApplication>
#include <QThread>
#include <QtDebug>

#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Bounds the report when runaway recursion has left thousands of frames.
constexpr int kCrashReportMaxFrames = 150;
}

execution_monitor_impl::ExecutionMonitorImpl::~ExecutionMonitorImpl() = default;

QString execution_monitor_impl::ExecutionMonitorImpl::crashReportText(const QString &exceptionText,
                                                                      const QString &threadName,
                                                                      const QString &callStackText)
{
    QString text;
    text += QStringLiteral("Unable to continue because of a hardware or system error:\n\n");
    text += QLatin1Char('"') + exceptionText + QStringLiteral("\"\n\n");
    text += QStringLiteral("Thread: ") + threadName + QStringLiteral("\n\n");
    text += QStringLiteral("Call stack:\n");
    text += callStackText + QStringLiteral("\n\n");
    text += QStringLiteral("Sorry, but this error is unrecoverable, application will be closed.");
    return text;
}

QString execution_monitor_impl::ExecutionMonitorImpl::currentThreadName()
{
    QThread *current = QThread::currentThread();
    const QCoreApplication *app = QCoreApplication::instance();
    // On Linux the initial thread's id equals the process id: in process 4100 it is 4100, while a
    // later thread has another number.
    const bool isMain = app ? app->thread() == current : ::syscall(SYS_gettid) == ::getpid();
    if (isMain)
        return QStringLiteral("Main Thread");
    // A thread without an object name leaves the report's thread line blank.
    return current ? current->objectName() : QString();
}

void execution_monitor_impl::ExecutionMonitorImpl::onUnhandledException(const QString &exceptionText,
                                                                        const void *context)
{
    StackWalkerImplLinux walker(context);
    const QString text =
        crashReportText(exceptionText, currentThreadName(), walker.callStackText(0, kCrashReportMaxFrames));
    // An exception leaving the handler would otherwise escape this function and skip _exit.
    try {
        const ExecutionMonitor::CrashReportHandler &handler = ExecutionMonitor::crashReportHandler();
        if (handler)
            handler(text);
        else
            qCritical() << text;
    } catch (...) {
        // The process ends below whatever the handler did.
    }
    ::_exit(ExecutionMonitor::kCrashExitStatus);
}
