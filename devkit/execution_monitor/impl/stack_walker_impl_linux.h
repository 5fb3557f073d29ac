#pragma once

#include "execution_monitor/impl/stack_walker_impl.h"

#include <ucontext.h>

namespace execution_monitor_impl {

// Walks a stack with libunwind, from a signal's processor context or, given
// none, from the calling point. Modules and symbols come from the loaded ELF
// files (libdw, then dladdr), source lines from their DWARF data when present.
// One walk at a time runs in the process.
class StackWalkerImplLinux : public StackWalkerImpl {
public:
    // context: the ucontext_t of a signal handler, or null.
    explicit StackWalkerImplLinux(const void *context = nullptr);

    QList<StackFrame> stackFrames(int skip, int maxCount) override;

    // Prepares the unwinder and the symbol session by one walk.
    static void warmUp();

private:
    ucontext_t m_context;
    bool m_hasContext = false;
};

} // namespace execution_monitor_impl
