#include "execution_monitor/impl/stack_walker_impl_linux.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <elfutils/libdwfl.h>

#include <cxxabi.h>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Serialises walks: libdw sessions are not thread-safe. A plain mutex, since
// it is taken inside a signal handler too.
pthread_mutex_t g_walkMutex = PTHREAD_MUTEX_INITIALIZER;

class WalkLock {
public:
    WalkLock() { ::pthread_mutex_lock(&g_walkMutex); }
    ~WalkLock() { ::pthread_mutex_unlock(&g_walkMutex); }
    WalkLock(const WalkLock &) = delete;
    WalkLock &operator=(const WalkLock &) = delete;
};

// Only the files themselves are read: no separate debug files are searched,
// and nothing is fetched over the network.
int noSeparateDebugInfo(Dwfl_Module *, void **, const char *, Dwarf_Addr, const char *, const char *, GElf_Word,
                        char **)
{
    return -1;
}

const Dwfl_Callbacks g_callbacks = {dwfl_linux_proc_find_elf, noSeparateDebugInfo, nullptr, nullptr};

Dwfl *g_dwfl = nullptr;

// Reports the process's modules; called again when an address lies in a
// module loaded after the last report.
void reportModules()
{
    if (!g_dwfl) {
        g_dwfl = dwfl_begin(&g_callbacks);
        if (!g_dwfl)
            return;
        dwfl_report_begin(g_dwfl);
    } else {
        dwfl_report_begin_add(g_dwfl);
    }
    dwfl_linux_proc_report(g_dwfl, ::getpid());
    dwfl_report_end(g_dwfl, nullptr, nullptr);
}

QString demangled(const char *symbol)
{
    int status = -1;
    char *text = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    QString result = status == 0 && text ? QString::fromUtf8(text) : QString::fromUtf8(symbol);
    std::free(text);
    return result;
}

// lookup: the address whose symbol and line are wanted (a return address
// minus one, so that the call rather than the next statement is found).
StackFrame describe(unw_word_t address, unw_word_t lookup, bool *reported)
{
    StackFrame frame;
    frame.address = quint64(address);
    const char *symbol = nullptr;

    Dl_info info;
    std::memset(&info, 0, sizeof info);
    if (::dladdr(reinterpret_cast<void *>(lookup), &info)) {
        if (info.dli_fname && info.dli_fname[0])
            frame.moduleName = QString::fromUtf8(info.dli_fname);
        symbol = info.dli_sname;
    }

    Dwfl_Module *module = g_dwfl ? dwfl_addrmodule(g_dwfl, lookup) : nullptr;
    if (!module && !*reported) {
        *reported = true;
        reportModules();
        module = g_dwfl ? dwfl_addrmodule(g_dwfl, lookup) : nullptr;
    }
    if (module) {
        const char *moduleName =
            dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (moduleName && moduleName[0] == '/')
            frame.moduleName = QString::fromUtf8(moduleName);
        if (const char *name = dwfl_module_addrname(module, lookup))
            symbol = name;
        if (Dwfl_Line *line = dwfl_module_getsrc(module, lookup)) {
            int lineNumber = 0;
            const char *file = dwfl_lineinfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr);
            if (file && file[0]) {
                frame.fileName = QString::fromUtf8(file);
                frame.line = lineNumber;
            }
        }
    }
    if (symbol && symbol[0])
        frame.functionName = demangled(symbol);
    return frame;
}

QList<StackFrame> walk(unw_context_t *context, bool fromSignal, int skip, int maxCount)
{
    QList<StackFrame> frames;
    unw_cursor_t cursor;
    const int initResult =
        fromSignal ? unw_init_local2(&cursor, context, UNW_INIT_SIGNAL_FRAME) : unw_init_local(&cursor, context);
    if (initResult != 0)
        return frames;
    WalkLock lock;
    if (!g_dwfl)
        reportModules();
    bool reported = false;
    // The interrupted instruction itself is exact; every other frame holds a
    // return address.
    bool exact = fromSignal;
    for (int i = 0; i < maxCount; ++i) {
        unw_word_t ip = 0;
        if (unw_get_reg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0)
            break;
        if (i >= skip)
            frames.append(describe(ip, exact ? ip : ip - 1, &reported));
        exact = unw_is_signal_frame(&cursor) > 0;
        if (unw_step(&cursor) <= 0)
            break;
    }
    return frames;
}

} // namespace

execution_monitor_impl::StackWalkerImplLinux::StackWalkerImplLinux(const void *context)
{
    std::memset(&m_context, 0, sizeof m_context);
    if (context) {
        std::memcpy(&m_context, context, sizeof m_context);
        m_hasContext = true;
    }
}

QList<StackFrame> execution_monitor_impl::StackWalkerImplLinux::stackFrames(int skip, int maxCount)
{
    if (m_hasContext)
        return walk(&m_context, true, skip, maxCount);
    // No context given: the walk starts here, in this function's frame.
    unw_context_t here;
    if (unw_getcontext(&here) != 0)
        return {};
    return walk(&here, false, skip, maxCount);
}

void execution_monitor_impl::StackWalkerImplLinux::warmUp()
{
    StackWalkerImplLinux walker;
    walker.stackFrames(0, 150);
}
