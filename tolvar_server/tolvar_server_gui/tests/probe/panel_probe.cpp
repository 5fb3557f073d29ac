// The control panel's start-up in a process of its own, for the tests.
// TOLVAR_PANEL_PROBE says what to do once the loop runs:
//   quit        quits at once (exit code 0)
//   throw       throws from an event handler (main must return 1)
//   report      prints the window's visibility and size, then quits
//   close       closes the window (without a tray that quits)
//   activation  hides the window; a later start's activation prints the
//               window's visibility, then quits
//   startup     turns the start-at-system-startup setting on and prints
//               whether the autostart entry exists now and a turn later
//   wait        runs until asked to quit (SIGTERM)
//   fault       a monitored worker thread writes to an unmapped address,
//               with a 1 s crash watchdog; 2500 ms later the probe prints
//               whether the crash dialog is up, saves a picture of the
//               screen to TOLVAR_PANEL_PROBE_SCREENSHOT when set, and
//               closes the dialog
#include "error_report/crash_report_dialog.h"
#include "execution_monitor/execution_monitor.h"
#include "execution_monitor/monitored_thread.h"
#include "tolvar_server_gui/config.h"
#include "tolvar_server_gui/control_panel_main.h"
#include "tolvar_server_gui/general_config.h"
#include "tolvar_server_gui/main_window.h"
#include "vudov_core/single_instance_app_guard.h"
#include "vudov_core/startup_manager.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace {

MainWindow *mainWindow()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (auto *window = dynamic_cast<MainWindow *>(widget))
            return window;
    }
    return nullptr;
}

void print(const QString &line)
{
    // The logger writes to standard output too; the test reads these lines.
    std::printf("probe: %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString windowReport()
{
    MainWindow *window = mainWindow();
    // The design size, unless the form's layout needs more.
    const QSize design = QSize(MainWindow::DesignWidth, MainWindow::DesignHeight).expandedTo(window->minimumSize());
    const QString size = window->size() == design ? QStringLiteral("design")
                                                  : QStringLiteral("%1x%2").arg(window->width()).arg(window->height());
    return QStringLiteral("window visible=%1 size=%2").arg(window->isVisible() ? 1 : 0).arg(size);
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray mode = qgetenv("TOLVAR_PANEL_PROBE");
    return runControlPanel(argc, argv, [mode] {
        if (mode == "quit") {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        } else if (mode == "throw") {
            QTimer::singleShot(0, qApp, [] { throw std::runtime_error("probe failure"); });
        } else if (mode == "report") {
            QTimer::singleShot(0, qApp, [] {
                print(windowReport());
                QCoreApplication::quit();
            });
        } else if (mode == "close") {
            QTimer::singleShot(0, qApp, [] {
                print(QStringLiteral("closing"));
                mainWindow()->close();
            });
        } else if (mode == "activation") {
            mainWindow()->hide();
            QObject::connect(SingleInstanceAppGuard::global(), &SingleInstanceAppGuard::activated, qApp, [] {
                QTimer::singleShot(0, qApp, [] {
                    print(windowReport());
                    QCoreApplication::quit();
                });
            });
            print(QStringLiteral("ready"));
        } else if (mode == "startup") {
            QTimer::singleShot(0, qApp, [] {
                GeneralConfig general = GeneralConfig::getFrom(Config::global()->commonConfigSections());
                general.m_startAtSystemStartup = true;
                general.applyTo(Config::global());
                const QString entry = StartupManagerLinuxImpl::entryPath();
                print(QStringLiteral("entry now=%1").arg(QFileInfo::exists(entry) ? 1 : 0));
                QTimer::singleShot(0, qApp, [entry] {
                    print(QStringLiteral("entry next turn=%1").arg(QFileInfo::exists(entry) ? 1 : 0));
                    QCoreApplication::quit();
                });
            });
        } else if (mode == "fault") {
            ExecutionMonitor::setCrashWatchdogSeconds(1);
            QTimer::singleShot(2500, qApp, [] {
                const QWidgetList widgets = QApplication::topLevelWidgets();
                for (QWidget *widget : widgets) {
                    auto *dialog = dynamic_cast<CrashReportDialog *>(widget);
                    if (dialog == nullptr || !dialog->isVisible())
                        continue;
                    print(QStringLiteral("dialog up: ") + dialog->windowTitle());
                    const QString screenshot = qEnvironmentVariable("TOLVAR_PANEL_PROBE_SCREENSHOT");
                    if (!screenshot.isEmpty()) {
                        const QPixmap picture = QGuiApplication::platformName() == QLatin1String("xcb")
                                                    ? dialog->screen()->grabWindow(0)
                                                    : dialog->grab();
                        picture.save(screenshot);
                    }
                    dialog->close();
                }
            });
            auto *thread = new MonitoredThread(qApp);
            thread->setObjectName(QStringLiteral("FaultingWorker"));
            auto *context = new QObject;
            context->moveToThread(thread);
            thread->start();
            QMetaObject::invokeMethod(
                context,
                [] {
                    // Not a null pointer, which the undefined-behaviour
                    // sanitizer would catch first: an unmapped page.
                    volatile std::uintptr_t invalid = 64;
                    *reinterpret_cast<volatile int *>(invalid) = 1;
                },
                Qt::QueuedConnection);
        } else if (mode == "wait") {
            print(QStringLiteral("ready"));
        }
    });
}
