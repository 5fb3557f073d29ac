#include "execution_monitor/core_crash_reporter.h"
#include "execution_monitor/execution_monitor.h"
#include "tolvar_server_app/src/tolvar_server_app.h"

#include <sys/stat.h>

int main(int argc, char **argv)
{
    // Everything the program creates (database, lock, attachments, logs,
    // the passwords file) is for its owner alone.
    ::umask(077);
    ExecutionMonitor::setCrashReportHandler(&CoreCrashReporter::onCrashReport);
    TolvarServerApp application(argc, argv);
    return TolvarServerApp::runEventLoop([] { return QCoreApplication::exec(); });
}
