#include "execution_monitor/impl/execution_monitor_impl_linux.h"

#include "execution_monitor/execution_monitor.h"
#include "execution_monitor/impl/exception_codes.h"
#include "execution_monitor/impl/stack_walker_impl_linux.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace {

thread_local execution_monitor_impl::ExecutionMonitorImplLinux *t_monitor = nullptr;

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
struct sigaction g_previousActions[NSIG];

// The kernel keeps a gap of this size below a growing stack; a fault in it
// (or in a thread's guard pages) means the stack ran out.
constexpr std::size_t kMinimumGuardWindow = 1024 * 1024;

std::size_t pageSize()
{
    static const std::size_t size = std::size_t(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

execution_monitor_impl::ExecutionMonitorImplLinux::ExecutionMonitorImplLinux()
    : m_previous(t_monitor)
    , m_ownerThread(::pthread_self())
{
    pthread_attr_t attributes;
    if (::pthread_getattr_np(m_ownerThread, &attributes) == 0) {
        void *stackAddress = nullptr;
        std::size_t stackSize = 0;
        std::size_t guardSize = 0;
        if (::pthread_attr_getstack(&attributes, &stackAddress, &stackSize) == 0)
            m_stackLow = reinterpret_cast<std::uintptr_t>(stackAddress);
        if (::pthread_attr_getguardsize(&attributes, &guardSize) == 0)
            m_guardSize = guardSize;
        ::pthread_attr_destroy(&attributes);
    }

    // The alternate stack sits above one inaccessible page, so that running
    // out of it ends the process instead of overwriting other memory.
    m_alternateStackMapping = kAlternateStackSize + pageSize();
    void *mapping = ::mmap(nullptr, m_alternateStackMapping, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping != MAP_FAILED) {
        ::mprotect(mapping, pageSize(), PROT_NONE);
        m_alternateStack = mapping;
        stack_t stack {};
        stack.ss_sp = static_cast<char *>(mapping) + pageSize();
        stack.ss_size = kAlternateStackSize;
        stack.ss_flags = 0;
        m_alternateStackInstalled = ::sigaltstack(&stack, &m_previousAlternateStack) == 0;
    }

    static std::once_flag once;
    std::call_once(once, [] {
        // Walk once now, so that the first crash finds the unwinder and the
        // symbol tables ready and allocates little inside the handler.
        StackWalkerImplLinux::warmUp();
        installSignalHandlers();
    });
    t_monitor = this;
}

execution_monitor_impl::ExecutionMonitorImplLinux::~ExecutionMonitorImplLinux()
{
    if (!::pthread_equal(m_ownerThread, ::pthread_self())) {
        // Only the owner thread may take its alternate stack down; the
        // mapping is left alone rather than pulled from under that thread.
        return;
    }
    if (t_monitor == this)
        t_monitor = m_previous;
    if (m_alternateStackInstalled) {
        stack_t current {};
        if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_ONSTACK)) {
            if (m_previousAlternateStack.ss_flags & SS_DISABLE) {
                stack_t disable {};
                disable.ss_flags = SS_DISABLE;
                ::sigaltstack(&disable, nullptr);
            } else {
                ::sigaltstack(&m_previousAlternateStack, nullptr);
            }
            ::munmap(m_alternateStack, m_alternateStackMapping);
        }
    } else if (m_alternateStack) {
        ::munmap(m_alternateStack, m_alternateStackMapping);
    }
}

execution_monitor_impl::ExecutionMonitorImplLinux *execution_monitor_impl::ExecutionMonitorImplLinux::current()
{
    return t_monitor;
}

bool execution_monitor_impl::ExecutionMonitorImplLinux::isInStackGuard(std::uintptr_t address) const
{
    if (m_stackLow == 0)
        return false;
    const std::size_t window = std::max(m_guardSize, kMinimumGuardWindow);
    const std::uintptr_t from = m_stackLow > window ? m_stackLow - window : 0;
    return address >= from && address < m_stackLow + pageSize();
}

void execution_monitor_impl::ExecutionMonitorImplLinux::cancelWatchdog()
{
    ::alarm(0);
}

void execution_monitor_impl::ExecutionMonitorImplLinux::installSignalHandlers()
{
    for (int signalNumber : kFaultSignals) {
        struct sigaction action {};
        action.sa_sigaction = &ExecutionMonitorImplLinux::onFaultSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(signalNumber, &action, &g_previousActions[signalNumber]);
    }
}

void execution_monitor_impl::ExecutionMonitorImplLinux::onFaultSignal(int signalNumber, siginfo_t *info, void *context)
{
    ExecutionMonitorImplLinux *monitor = t_monitor;
    if (!monitor) {
        // Not a monitored thread: the signal takes the course it had before
        // the monitor existed. A fault repeats when the instruction runs
        // again; a sent signal or a trap has to be raised once more.
        ::sigaction(signalNumber, &g_previousActions[signalNumber], nullptr);
        if (info->si_code <= 0 || signalNumber == SIGTRAP)
            ::raise(signalNumber);
        return;
    }

    const unsigned watchdogSeconds = ExecutionMonitor::crashWatchdogSeconds();
    if (watchdogSeconds > 0) {
        // A handler that hangs must still end the process.
        ::signal(SIGALRM, SIG_DFL);
        sigset_t alarmSet;
        sigemptyset(&alarmSet);
        sigaddset(&alarmSet, SIGALRM);
        ::pthread_sigmask(SIG_UNBLOCK, &alarmSet, nullptr);
        ::alarm(watchdogSeconds);
    }

    const bool inGuard = (signalNumber == SIGSEGV || signalNumber == SIGBUS)
                         && monitor->isInStackGuard(reinterpret_cast<std::uintptr_t>(info->si_addr));
    const quint32 code = exceptionCodeForSignal(signalNumber, info->si_code, inGuard);
    onUnhandledException(exceptionCodeText(code), context);
}
