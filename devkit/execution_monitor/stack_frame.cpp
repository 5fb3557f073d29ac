/*
 * Builds a frame's one-line text, leaving out the parts whose fields are empty; without a
 * function, address 0x1f gives "0x0000001f()".
 */
#include "execution_monitor/stack_frame.h"

QString StackFrame::toString() const
{
    QString text;
    if (!moduleName.isEmpty())
        text += moduleName + QStringLiteral(" - ");
    if (!functionName.isEmpty())
        text += functionName;
    else
        text += QStringLiteral("0x%1()").arg(address, 8, 16, QLatin1Char('0'));
    if (!fileName.isEmpty())
        text += QStringLiteral(", line: ") + QString::number(line);
    return text;
}
