#pragma once

#include <QString>
#include <QtGlobal>

namespace execution_monitor_impl {

// Crash causes are told by the well-known 32-bit exception codes, whatever
// the platform reports them as.
enum ExceptionCode : quint32 {
    DatatypeMisalignment = 0x80000002,
    Breakpoint = 0x80000003,
    SingleStep = 0x80000004,
    AccessViolation = 0xC0000005,
    InPageError = 0xC0000006,
    IllegalInstruction = 0xC000001D,
    NoncontinuableException = 0xC0000025,
    InvalidDisposition = 0xC0000026,
    ArrayBoundsExceeded = 0xC000008C,
    FltDenormalOperand = 0xC000008D,
    FltDivideByZero = 0xC000008E,
    FltInexactResult = 0xC000008F,
    FltInvalidOperation = 0xC0000090,
    FltOverflow = 0xC0000091,
    FltStackCheck = 0xC0000092,
    FltUnderflow = 0xC0000093,
    IntDivideByZero = 0xC0000094,
    IntOverflow = 0xC0000095,
    PrivInstruction = 0xC0000096,
    StackOverflow = 0xC00000FD,
    UnknownException = 0
};

// The description of a code for the crash report; "Unknown exception." for
// codes outside the table.
QString exceptionCodeText(quint32 code);

// The code of a fault signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP) and
// its si_code. A signal sent by a process (si_code <= 0) is no hardware error
// and gives UnknownException.
quint32 exceptionCodeForSignal(int signalNumber, int signalCode, bool faultInStackGuard);

} // namespace execution_monitor_impl
