/*
 * Runs a function on the calling thread once that thread has a monitor, and turns an escaping
 * exception into a logged message and a return value of 1. It also keeps the process-wide
 * crash-report handler and watchdog seconds, which the fault path reads back through the private
 * getters when a signal arrives.
 */
#include "execution_monitor/execution_monitor.h"

#include "execution_monitor/impl/execution_monitor_impl_linux.h"

#include <QThreadStorage>
#include <QtDebug>

#include <atomic>
#include <cxxabi.h>
#include <exception>

namespace {

// One monitor per thread, deleted with its thread.
QThreadStorage<execution_monitor_impl::ExecutionMonitorImpl *> &monitorSlot()
{
    static QThreadStorage<execution_monitor_impl::ExecutionMonitorImpl *> slot;
    return slot;
}

ExecutionMonitor::CrashReportHandler &handlerStorage()
{
    // Built on first use and empty until set; the crash path then logs the report with qCritical
    // instead.
    static ExecutionMonitor::CrashReportHandler handler;
    return handler;
}

std::atomic<unsigned> g_watchdogSeconds {ExecutionMonitor::kDefaultCrashWatchdogSeconds};

} // namespace

int ExecutionMonitor::execute(const std::function<void()> &function)
{
    QThreadStorage<execution_monitor_impl::ExecutionMonitorImpl *> &slot = monitorSlot();
    // This must precede function(): the constructor installs the alternate signal stack and, once
    // per process, the signal handlers.
    if (!slot.hasLocalData())
        slot.setLocalData(new execution_monitor_impl::ExecutionMonitorImplLinux);
    try {
        function();
        return 0;
    } catch (abi::__forced_unwind &) {
        // Thread cancellation unwinds through here and must not be swallowed.
        throw;
    } catch (const std::exception &e) {
        qCritical() << "std::exception: " << e.what();
        return 1;
    } catch (...) {
        qCritical() << "Unexpected exception";
        return 1;
    }
}

void ExecutionMonitor::setCrashReportHandler(const CrashReportHandler &handler)
{
    // The assignment takes no lock, while a crashing thread reads the same object.
    handlerStorage() = handler;
}

void ExecutionMonitor::setCrashWatchdogSeconds(unsigned seconds)
{
    g_watchdogSeconds = seconds;
}

void ExecutionMonitor::cancelCrashWatchdog()
{
    execution_monitor_impl::ExecutionMonitorImplLinux::cancelWatchdog();
}

const ExecutionMonitor::CrashReportHandler &ExecutionMonitor::crashReportHandler()
{
    return handlerStorage();
}

unsigned ExecutionMonitor::crashWatchdogSeconds()
{
    return g_watchdogSeconds;
}
