#include "execution_monitor/core_crash_reporter.h"

#include <QtGlobal>

void CoreCrashReporter::onCrashReport(const QString &report)
{
    // Straight to the installed handler: Qt drops a message to standard error
    // when its thread is already inside the handler (a fault while logging),
    // and the crash-report file would never be written.
    const QtMessageHandler handler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(handler);
    const QMessageLogContext context(__FILE__, __LINE__, Q_FUNC_INFO, "crash");
    handler(QtCriticalMsg, context, report);
}
