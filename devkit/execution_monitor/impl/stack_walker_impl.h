#pragma once

#include "execution_monitor/stack_frame.h"

#include <QList>
#include <QString>

namespace execution_monitor_impl {

class StackWalkerImpl {
public:
    StackWalkerImpl() = default;
    StackWalkerImpl(const StackWalkerImpl &) = delete;
    StackWalkerImpl &operator=(const StackWalkerImpl &) = delete;
    virtual ~StackWalkerImpl();

    // At most maxCount frames from the held context; the first skip of them
    // count towards maxCount but are left out.
    virtual QList<StackFrame> stackFrames(int skip, int maxCount) = 0;

    // The frames as text, one a line, no line break after the last.
    QString callStackText(int skip, int maxCount);
};

} // namespace execution_monitor_impl
