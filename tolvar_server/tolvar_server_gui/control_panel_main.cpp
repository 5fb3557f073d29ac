/*
 * Runs the control panel from its application names to its exit code. Only a primary instance gets
 * a main window and an event loop; another one skips both. The inner block destroys the
 * application object before the function returns.
 */
#include "tolvar_server_gui/control_panel_main.h"

#include "application_logger/application_logger.h"
#include "error_report/crash_report_dialog.h"
#include "execution_monitor/execution_monitor.h"
#include "tolvar_server_gui/application.h"
#include "tolvar_server_gui/main_window.h"
#include "vudov_core/quit_signal_handler.h"
#include "vudov_core/single_instance_app_guard.h"
#include "vudov_gui/widget_util.h"

#include <QCoreApplication>

#include <memory>

int runControlPanel(int argc, char **argv, const std::function<void()> &beforeEventLoop)
{
    // Qt builds its per-application paths from these names, so they are set before anything else
    // runs.
    QCoreApplication::setOrganizationName(QStringLiteral("Tolvar"));
#ifdef QT_NO_DEBUG
    QCoreApplication::setApplicationName(QStringLiteral("Tolvar Server GUI"));
#else
    QCoreApplication::setApplicationName(QStringLiteral("Tolvar Server GUI Debug"));
#endif
    ApplicationLogger::global();
    ExecutionMonitor::setCrashReportHandler(&CrashReportDialog::onCrashReport);

    int exitCode = 0;
    {
        Application application(argc, argv);
        SingleInstanceAppGuard *guard = SingleInstanceAppGuard::global();
        if (guard->isPrimary()) {
            // The main window does not exist yet here, so the handler looks it up among the
            // top-level widgets when the signal comes.
            QObject::connect(guard, &SingleInstanceAppGuard::activated, &application, [] {
                const QWidgetList widgets = QApplication::topLevelWidgets();
                for (QWidget *widget : widgets) {
                    if (auto *mainWindow = dynamic_cast<MainWindow *>(widget)) {
                        WidgetUtil::showAndActivate(mainWindow);
                        return;
                    }
                }
            });
            // SIGTERM (a session's end) and SIGINT quit the loop, so that
            // aboutToQuit stops the server first.
            QuitSignalHandler quitSignalHandler;
            auto mainWindow = std::make_unique<MainWindow>();
            if (beforeEventLoop)
                beforeEventLoop();
            // An exception that ends the loop leaves exitCode at its initial 0, hence the explicit
            // 1 below.
            const int failed = ExecutionMonitor::execute([&exitCode] { exitCode = QApplication::exec(); });
            if (failed != 0)
                exitCode = 1;
            // The window goes while the application object still exists; its form's destructor
            // waits here for the server to end.
            mainWindow.reset();
        }
    }
    return exitCode;
}
