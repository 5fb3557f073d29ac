#pragma once

#include <QString>

namespace execution_monitor_impl {

// The per-thread monitor, whatever the platform's fault mechanism is.
class ExecutionMonitorImpl {
public:
    ExecutionMonitorImpl() = default;
    ExecutionMonitorImpl(const ExecutionMonitorImpl &) = delete;
    ExecutionMonitorImpl &operator=(const ExecutionMonitorImpl &) = delete;
    virtual ~ExecutionMonitorImpl();

    // Composes the crash report of the calling (faulting) thread from the
    // fault's description and the processor context at the fault (null for
    // the calling point), delivers it and ends the process.
    [[noreturn]] static void onUnhandledException(const QString &exceptionText, const void *context);

    // The report text; the call stack is given as text.
    static QString crashReportText(const QString &exceptionText, const QString &threadName,
                                   const QString &callStackText);
    // "Main Thread" for the thread of the application object (or, before it
    // exists, for the process's initial thread); else the thread's name.
    static QString currentThreadName();
};

} // namespace execution_monitor_impl
