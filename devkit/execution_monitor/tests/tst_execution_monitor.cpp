/*
 * Checks the monitor inside the test process without causing a real fault: signal numbers and
 * codes are passed to the mapping as plain values. The tests cover how execute() turns exceptions
 * into a result and a log entry, which monitor is current in nested calls and on a
 * MonitoredThread, a live stack walk, and the texts of frames, reports and exception codes. Qt
 * Test runs a method once per row of the table that its namesake ending in _data fills.
 */
#include "execution_monitor/execution_monitor.h"
#include "execution_monitor/impl/exception_codes.h"
#include "execution_monitor/impl/execution_monitor_impl_linux.h"
#include "execution_monitor/impl/stack_walker_impl_linux.h"
#include "execution_monitor/monitored_thread.h"
#include "execution_monitor/stack_frame.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"

#include <QTest>

#include <csignal>
#include <stdexcept>

using namespace execution_monitor_impl;

class ExecutionMonitorTest : public QObject {
    Q_OBJECT

private slots:
    // kind selects what the guarded function does: 0 returns normally, 1 throws
    // std::runtime_error, 2 throws std::out_of_range and 3 throws an int, which has no message to
    // log.
    void execute_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("expectedResult");
        QTest::addColumn<QStringList>("expectedLog");
        QTest::newRow("normal return") << 0 << 0 << QStringList();
        // The logged text has two spaces after the colon, and the comparison is exact.
        QTest::newRow("std::exception") << 1 << 1 << QStringList {QStringLiteral("std::exception:  disk is full")};
        QTest::newRow("subclass") << 2 << 1 << QStringList {QStringLiteral("std::exception:  bad index")};
        QTest::newRow("integer") << 3 << 1 << QStringList {QStringLiteral("Unexpected exception")};
    }
    void execute()
    {
        QFETCH(int, kind);
        QFETCH(int, expectedResult);
        QFETCH(QStringList, expectedLog);
        // The capture has to exist before the call, so that what execute() logs is recorded.
        test_support::LogCapture capture;
        bool ranToEnd = false;
        const int result = ExecutionMonitor::execute([&] {
            if (kind == 1)
                throw std::runtime_error("disk is full");
            if (kind == 2)
                throw std::out_of_range("bad index");
            if (kind == 3)
                throw 42;
            ranToEnd = true;
        });
        QCOMPARE(result, expectedResult);
        // Shows that the function ran to its end in the row without a throw and was left early in
        // the others.
        QCOMPARE(ranToEnd, kind == 0);
        QCOMPARE(capture.messages(), expectedLog);
        for (const test_support::CapturedLog &record : capture.records())
            QCOMPARE(record.type, QtCriticalMsg);
    }

    // The exception must stop at the inner call, which returns 1; the outer function then goes on
    // normally and its call returns 0.
    void nestedCallsShareOneMonitor()
    {
        const ExecutionMonitorImpl *outer = nullptr;
        const ExecutionMonitorImpl *inner = nullptr;
        int innerResult = -1;
        const int result = ExecutionMonitor::execute([&] {
            outer = ExecutionMonitorImplLinux::current();
            innerResult = ExecutionMonitor::execute([&] {
                inner = ExecutionMonitorImplLinux::current();
                throw std::logic_error("inner");
            });
        });
        QCOMPARE(result, 0);
        QCOMPARE(innerResult, 1);
        // Without this check two null pointers would pass the comparison that follows.
        QVERIFY(outer);
        QCOMPARE(inner, outer);
    }

    void monitoredThreadRunsItsLoopUnderTheMonitor()
    {
        MonitoredThread thread;
        QCOMPARE(thread.objectName(), QStringLiteral("MonitoredThread"));
        const ExecutionMonitorImplLinux *monitor = nullptr;
        QString threadName;
        QObject worker;
        QThread *const mainThread = QThread::currentThread();
        // The move comes first, so that the call posted below runs in the new thread's event loop,
        // which is where the monitor has to be found.
        worker.moveToThread(&thread);
        thread.start();
        // The blocking connection holds the test until the function has returned. That keeps the
        // captured locals valid during the call and makes their values ready to read afterwards.
        // It would deadlock if the worker still lived on the calling thread.
        QMetaObject::invokeMethod(
            &worker,
            [&] {
                monitor = ExecutionMonitorImplLinux::current();
                threadName = ExecutionMonitorImpl::currentThreadName();
                // An object can be moved only from the thread it lives in, so the worker is sent
                // back from here; it is then destroyed on the main thread that created it.
                worker.moveToThread(mainThread);
                // Without this the event loop would go on, the wait below would time out, and the
                // QThread would be destroyed while running, which Qt treats as fatal.
                QThread::currentThread()->quit();
            },
            Qt::BlockingQueuedConnection);
        QVERIFY(thread.wait(10000));
        // The thread has ended by now, so the pointer is compared with null and not followed.
        QVERIFY(monitor);
        // A worker thread is reported by its object name, the main thread by a fixed text.
        QCOMPARE(threadName, QStringLiteral("MonitoredThread"));
        QCOMPARE(ExecutionMonitorImpl::currentThreadName(), QStringLiteral("Main Thread"));
    }

    void frameText_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        // The address 0x0badf00d has seven significant hexadecimal digits, so the leading 0 comes
        // from padding to eight. Qt Test stores a plain string literal as a QString, which fits
        // the column.
        QTest::newRow("nothing known") << QString() << QString() << QString() << "0x0badf00d()";
        QTest::newRow("module, no line") << "/usr/lib/libQt5Core.so.5"
                                         << "QThread::run()" << QString()
                                         << "/usr/lib/libQt5Core.so.5 - QThread::run()";
        QTest::newRow("all") << "/opt/tolvar/tolvar_server_app"
                             << "Engine::start()"
                             << "engine.cpp"
                             << "/opt/tolvar/tolvar_server_app - Engine::start(), line: 97";
        QTest::newRow("module only") << "/lib/libc.so.6" << QString() << QString() << "/lib/libc.so.6 - 0x0badf00d()";
    }
    void frameText()
    {
        QFETCH(QString, module);
        QFETCH(QString, function);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        StackFrame frame;
        frame.address = 0x0badf00d;
        frame.moduleName = module;
        frame.functionName = function;
        frame.fileName = file;
        // Set for all rows, yet the line may appear in the text only where a file name is given.
        frame.line = 97;
        QCOMPARE(frame.toString(), expected);
    }

    void walkFromHereFindsThisTest()
    {
        // Without a context the walk starts inside stackFrames itself, so this test's frame is not
        // the first one and has to be searched for.
        StackWalkerImplLinux walker;
        const QList<StackFrame> frames = walker.stackFrames(0, 150);
        // The counts below need at least four frames on the stack.
        QVERIFY(frames.size() > 3);
        bool found = false;
        for (const StackFrame &frame : frames) {
            // The demangled name also carries the parameter list, so the whole string is not
            // compared.
            if (frame.functionName.contains(QStringLiteral("ExecutionMonitorTest::walkFromHereFindsThisTest"))) {
                found = true;
                // The module name may be a full path, so its end is compared; the name is that of
                // the test executable.
                QVERIFY2(frame.moduleName.endsWith(QStringLiteral("execution_monitor_tests")),
                         qPrintable(frame.moduleName));
                QVERIFY2(frame.fileName.endsWith(QStringLiteral("tst_execution_monitor.cpp")),
                         qPrintable(frame.fileName));
                QVERIFY(frame.line > 0);
            }
        }
        QVERIFY2(found, qPrintable(walker.callStackText(0, 150)));
        // The skipped frames count towards the maximum: of frames 0 to 3, numbers 2 and 3 remain.
        QCOMPARE(walker.stackFrames(2, 4).size(), 2);
        // Three frames are joined by two line breaks, with none after the last.
        QCOMPARE(walker.callStackText(0, 3).count(QLatin1Char('\n')), 2);
    }

    void reportText()
    {
        // The message goes in without quotation marks and comes out between them. The text has
        // neither the head of a report file nor a line break at its end.
        QCOMPARE(ExecutionMonitorImpl::crashReportText(QStringLiteral("Integer operation overflow."),
                                                       QStringLiteral("MonitoredThread"),
                                                       QStringLiteral("a - f()\nb - g()")),
                 QStringLiteral("Unable to continue because of a hardware or system error:\n\n"
                                "\"Integer operation overflow.\"\n\n"
                                "Thread: MonitoredThread\n\n"
                                "Call stack:\na - f()\nb - g()\n\n"
                                "Sorry, but this error is unrecoverable, application will be closed."));
        // An empty call stack leaves the blank line right after its heading.
        QVERIFY(ExecutionMonitorImpl::crashReportText(QStringLiteral("x"), QString(), QString())
                    .contains(QStringLiteral("Thread: \n\nCall stack:\n\n\nSorry")));
    }

    void signalCodes_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("signalCode");
        QTest::addColumn<bool>("inGuard");
        QTest::addColumn<QString>("text");
        const QString access = QStringLiteral("The thread tried to read from or write to a virtual address that it "
                                              "does not have appropriate access to.");
        // The casts matter: the system headers declare these codes as enumerators, while the
        // column holds int, and Qt Test requires the types to match.
        QTest::newRow("null pointer") << SIGSEGV << int(SEGV_MAPERR) << false << access;
        QTest::newRow("protected page") << SIGSEGV << int(SEGV_ACCERR) << false << access;
        // The same code 0x80 appears below with SIGTRAP and gives another text, so a code has to
        // be read together with its signal number.
        QTest::newRow("general protection") << SIGSEGV << 0x80 << false << access;
        // Signal and code equal those of the null pointer row; the guard flag alone makes this a
        // stack overflow.
        QTest::newRow("stack overflow") << SIGSEGV << int(SEGV_MAPERR) << true
                                        << QStringLiteral("The thread used up its stack.");
        QTest::newRow("misaligned") << SIGBUS << int(BUS_ADRALN) << false
                                    << QStringLiteral("The thread tried to read or write data that is misaligned on "
                                                      "hardware that does not provide alignment.");
        QTest::newRow("integer division") << SIGFPE << int(FPE_INTDIV) << false
                                          << QStringLiteral("The thread tried to divide an integer value by an "
                                                            "integer divisor of zero.");
        QTest::newRow("float invalid") << SIGFPE << int(FPE_FLTINV) << false
                                       << QStringLiteral("Invalid floating-point operation.");
        QTest::newRow("float underflow") << SIGFPE << int(FPE_FLTUND) << false
                                         << QStringLiteral("Floating-point operation underflow.");
        QTest::newRow("privileged") << SIGILL << int(ILL_PRVOPC) << false
                                    << QStringLiteral("The thread tried to execute an instruction whose operation is "
                                                      "not allowed in the current machine mode.");
        QTest::newRow("illegal") << SIGILL << int(ILL_ILLOPN) << false
                                 << QStringLiteral("The thread tried to execute an invalid instruction.");
        QTest::newRow("breakpoint") << SIGTRAP << 0x80 << false << QStringLiteral("A breakpoint was encountered.");
        // Here and in the next row the code says that the signal was sent by software, through
        // kill or raise. No instruction failed, so the signal number must not lead to a fault's
        // text.
        QTest::newRow("sent by kill") << SIGSEGV << int(SI_USER) << false << QStringLiteral("Unknown exception.");
        QTest::newRow("raised") << SIGFPE << int(SI_TKILL) << false << QStringLiteral("Unknown exception.");
    }
    void signalCodes()
    {
        QFETCH(int, signalNumber);
        QFETCH(int, signalCode);
        QFETCH(bool, inGuard);
        QFETCH(QString, text);
        // Both steps are checked together, from signal to exception code and from code to text;
        // the code in between is not compared.
        QCOMPARE(exceptionCodeText(exceptionCodeForSignal(signalNumber, signalCode, inGuard)), text);
    }

    void unknownCode()
    {
        // A code without a text of its own gets the same fallback as a signal that was sent.
        QCOMPARE(exceptionCodeText(0xE06D7363), QStringLiteral("Unknown exception."));
        // Looked up directly, because no row of the signal table leads to this text.
        QCOMPARE(exceptionCodeText(0xC0000095), QStringLiteral("Integer operation overflow."));
    }
};

TOLVAR_TEST_CLASS(ExecutionMonitorTest)
#include "tst_execution_monitor.moc"
