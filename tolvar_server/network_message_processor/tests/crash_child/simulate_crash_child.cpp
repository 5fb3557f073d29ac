#include "application_logger/application_logger.h"
#include "client_server_protocol/simulate_server_crash_request.h"
#include "execution_monitor/core_crash_reporter.h"
#include "execution_monitor/execution_monitor.h"
#include "network_message_processor/impl/server_administration_handlers.h"

#include <QCoreApplication>
#include <QTimer>

// Runs the simulated crash from the event loop under the execution monitor,
// with the crash-report handler and the logger the server program installs.
int main(int argc, char **argv)
{
    ExecutionMonitor::setCrashReportHandler(&CoreCrashReporter::onCrashReport);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TolvarTest"));
    QCoreApplication::setApplicationName(QStringLiteral("simulate_crash_child"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0.1"));
    // The logger turns the report into a file, as in the server program.
    ApplicationLogger::global();
    QTimer::singleShot(0, [] {
        network_message_processor_impl::SimulateServerCrashRequestHandler::handle(
            client_server_protocol::SimulateServerCrashRequest(1), nullptr, nullptr, nullptr);
    });
    int result = 0;
    const int guarded = ExecutionMonitor::execute([&] { result = QCoreApplication::exec(); });
    return guarded != 0 ? guarded : result;
}
