#pragma once

#include <QString>
#include <QtGlobal>

// One frame of a call stack. The lookups that fail leave their fields empty.
struct StackFrame {
    quint64 address = 0;
    QString functionName;
    QString moduleName;
    QString fileName;
    qint32 line = 0;

    // "module - function, line: N"; without a function the address stands
    // in its place as "0x" and at least eight hexadecimal digits and "()".
    QString toString() const;
};
