/*
 * Maps a fault signal and its si_code to an exception code, and an exception code to the sentence
 * printed in the crash report. The signal handler calls the two in turn: SIGFPE with FPE_INTDIV
 * becomes IntDivideByZero, whose text names an integer divisor of zero. Neither function keeps
 * state.
 */
#include "execution_monitor/impl/exception_codes.h"

#include <csignal>

QString execution_monitor_impl::exceptionCodeText(quint32 code)
{
    switch (code) {
    case DatatypeMisalignment:
        return QStringLiteral("The thread tried to read or write data that is misaligned on hardware that does not "
                              "provide alignment.");
    case Breakpoint:
        return QStringLiteral("A breakpoint was encountered.");
    case SingleStep:
        return QStringLiteral("A trace trap or other single-instruction mechanism signaled that one instruction has "
                              "been executed.");
    case AccessViolation:
        return QStringLiteral("The thread tried to read from or write to a virtual address that it does not have "
                              "appropriate access to.");
    case InPageError:
        return QStringLiteral("The thread tried to access a page that was not present and the system could not load "
                              "the page.");
    case IllegalInstruction:
        return QStringLiteral("The thread tried to execute an invalid instruction.");
    case NoncontinuableException:
        return QStringLiteral("The thread tried to continue execution after a noncontinuable exception occurred.");
    case InvalidDisposition:
        return QStringLiteral("An exception handler returned an invalid disposition to the exception dispatcher.");
    case ArrayBoundsExceeded:
        return QStringLiteral("The thread tried to access an array element that is out of bounds.");
    case FltDenormalOperand:
        return QStringLiteral("An operand in a floating-point operation is denormal.");
    case FltDivideByZero:
        return QStringLiteral("The thread tried to divide a floating-point value by a floating-point divisor of zero.");
    case FltInexactResult:
        return QStringLiteral("The result of a floating-point operation cannot be represented exactly as a decimal "
                              "fraction.");
    case FltInvalidOperation:
        return QStringLiteral("Invalid floating-point operation.");
    case FltOverflow:
        return QStringLiteral("Floating-point operation overflow.");
    case FltStackCheck:
        return QStringLiteral("The stack overflowed or underflowed as the result of a floating-point operation.");
    case FltUnderflow:
        return QStringLiteral("Floating-point operation underflow.");
    case IntDivideByZero:
        return QStringLiteral("The thread tried to divide an integer value by an integer divisor of zero.");
    case IntOverflow:
        return QStringLiteral("Integer operation overflow.");
    case PrivInstruction:
        return QStringLiteral("The thread tried to execute an instruction whose operation is not allowed in the "
                              "current machine mode.");
    case StackOverflow:
        return QStringLiteral("The thread used up its stack.");
    // UnknownException, which is 0, has no case of its own and gets its text here.
    default:
        return QStringLiteral("Unknown exception.");
    }
}

quint32 execution_monitor_impl::exceptionCodeForSignal(int signalNumber, int signalCode, bool faultInStackGuard)
{
    // This has to come before the switch: a SIGSEGV sent with kill() carries si_code 0 and would
    // otherwise be reported as an access violation.
    if (signalCode <= 0)
        return UnknownException;
    // The signal is chosen first because si_code values are reused between signals: on Linux 1
    // means BUS_ADRALN, FPE_INTDIV or ILL_ILLOPC depending on the signal.
    switch (signalNumber) {
    case SIGSEGV:
        return faultInStackGuard ? StackOverflow : AccessViolation;
    case SIGBUS:
        // Tested ahead of si_code, since a fault in the guard area means an exhausted stack
        // whichever bus error is given.
        if (faultInStackGuard)
            return StackOverflow;
        switch (signalCode) {
        case BUS_ADRALN:
            return DatatypeMisalignment;
        case BUS_ADRERR:
        case BUS_OBJERR:
#ifdef BUS_MCEERR_AR
        // The single #ifdef covers both memory-error codes, so a platform without them still
        // compiles.
        case BUS_MCEERR_AR:
        case BUS_MCEERR_AO:
#endif
            return InPageError;
        default:
            return UnknownException;
        }
    case SIGFPE:
        switch (signalCode) {
        // On x86 an overflowing quotient such as INT_MIN / -1 raises the same trap, so it is also
        // reported as a division by zero.
        case FPE_INTDIV:
            return IntDivideByZero;
        case FPE_INTOVF:
            return IntOverflow;
        // Floating-point traps are masked by default on common platforms, so the FPE_FLT codes
        // appear only when the program has enabled them; otherwise 1.0 / 0.0 just yields infinity.
        case FPE_FLTDIV:
            return FltDivideByZero;
        case FPE_FLTOVF:
            return FltOverflow;
        case FPE_FLTUND:
            return FltUnderflow;
        case FPE_FLTRES:
            return FltInexactResult;
        case FPE_FLTINV:
            return FltInvalidOperation;
        case FPE_FLTSUB:
            return ArrayBoundsExceeded;
        default:
            return UnknownException;
        }
    case SIGILL:
        switch (signalCode) {
        case ILL_PRVOPC:
        case ILL_PRVREG:
            return PrivInstruction;
        // The processor's own stack error counts as an overflow without consulting
        // faultInStackGuard, which the caller sets only for SIGSEGV and SIGBUS.
        case ILL_BADSTK:
            return StackOverflow;
        case ILL_ILLOPC:
        case ILL_ILLOPN:
        case ILL_ILLADR:
        case ILL_ILLTRP:
        case ILL_COPROC:
            return IllegalInstruction;
        default:
            return UnknownException;
        }
    case SIGTRAP:
        // Any positive code other than TRAP_TRACE counts as a breakpoint, including SI_KERNEL,
        // which Linux gives for an x86 int3 instruction.
        return signalCode == TRAP_TRACE ? SingleStep : Breakpoint;
    default:
        return UnknownException;
    }
}
