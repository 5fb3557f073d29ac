/*
 * Turns the frames that the subclass's stackFrames() returns into text: each gives one toString()
 * line, and no frames give an empty string.
 */
#include "execution_monitor/impl/stack_walker_impl.h"

#include <QStringList>

execution_monitor_impl::StackWalkerImpl::~StackWalkerImpl() = default;

QString execution_monitor_impl::StackWalkerImpl::callStackText(int skip, int maxCount)
{
    QStringList lines;
    const QList<StackFrame> frames = stackFrames(skip, maxCount);
    for (const StackFrame &frame : frames)
        lines << frame.toString();
    return lines.join(QLatin1Char('\n'));
}
