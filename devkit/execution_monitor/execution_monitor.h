#pragma once

#include <QString>

#include <functional>

namespace execution_monitor_impl {
class ExecutionMonitorImpl;
class ExecutionMonitorImplLinux;
} // namespace execution_monitor_impl

// The crash guard of main and of the worker threads. A thrown exception that
// escapes a guarded function is logged and ends that function; a hardware or
// system error (invalid memory access, integer division by zero, illegal
// instruction, ...) becomes a crash report with the call stack, is handed to
// the crash-report handler and ends the process at once.
class ExecutionMonitor {
public:
    using CrashReportHandler = std::function<void(const QString &)>;

    // Exit status of a process ended by a crash report.
    static constexpr int kCrashExitStatus = 0x15;
    // Seconds a crash-report handler may take before the process is ended
    // anyway; 0 lets it take as long as it likes.
    static constexpr unsigned kDefaultCrashWatchdogSeconds = 30;

    // Runs the function on the calling thread under the thread's monitor
    // (created on first use, reused by nested calls). 0 when it returns,
    // 1 when a thrown exception ended it.
    static int execute(const std::function<void()> &function);

    // Called once at program start, before other threads exist.
    static void setCrashReportHandler(const CrashReportHandler &handler);
    static void setCrashWatchdogSeconds(unsigned seconds);
    // Called by a crash-report handler that has recorded the report and now
    // waits for the user: the process is no longer ended after the
    // watchdog's seconds. Any thread.
    static void cancelCrashWatchdog();

private:
    friend class execution_monitor_impl::ExecutionMonitorImpl;
    friend class execution_monitor_impl::ExecutionMonitorImplLinux;
    static const CrashReportHandler &crashReportHandler();
    static unsigned crashWatchdogSeconds();
};
