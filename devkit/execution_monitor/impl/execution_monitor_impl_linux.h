#pragma once

#include "execution_monitor/impl/execution_monitor_impl.h"

#include <pthread.h>
#include <signal.h>

#include <cstddef>
#include <cstdint>

namespace execution_monitor_impl {

// The monitor of one thread on Linux. One process-wide handler catches the
// fault signals; it runs on an alternate stack of the faulting thread (so a
// stack overflow can still be reported) and reports only for threads that
// have a monitor: on other threads the signal takes its former course.
class ExecutionMonitorImplLinux : public ExecutionMonitorImpl {
public:
    static constexpr std::size_t kAlternateStackSize = 1024 * 1024;

    ExecutionMonitorImplLinux();
    ~ExecutionMonitorImplLinux() override;

    // The calling thread's monitor, or null.
    static ExecutionMonitorImplLinux *current();

    // True when the address lies in the guard region below this thread's
    // stack (or in its lowest page): a fault there is a stack overflow.
    bool isInStackGuard(std::uintptr_t address) const;

    // Stops the alarm that a fault armed.
    static void cancelWatchdog();

private:
    static void installSignalHandlers();
    static void onFaultSignal(int signalNumber, siginfo_t *info, void *context);

    ExecutionMonitorImplLinux *m_previous = nullptr;
    pthread_t m_ownerThread;
    void *m_alternateStack = nullptr;
    std::size_t m_alternateStackMapping = 0;
    stack_t m_previousAlternateStack {};
    bool m_alternateStackInstalled = false;
    std::uintptr_t m_stackLow = 0;
    std::size_t m_guardSize = 0;
};

} // namespace execution_monitor_impl
