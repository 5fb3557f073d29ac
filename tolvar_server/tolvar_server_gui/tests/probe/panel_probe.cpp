// The control panel's start-up in a process of its own, for the tests.
// TOLVAR_PANEL_PROBE says what to do once the loop runs:
//   quit     quits at once (exit code 0)
//   throw    throws from an event handler (main must return 1)
//   wait     runs until asked to quit (SIGTERM, a second start's window raise)
//   report   prints the window's visibility and size, then quits
#include "tolvar_server_gui/control_panel_main.h"
#include "tolvar_server_gui/main_window.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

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
                const QWidgetList widgets = QApplication::topLevelWidgets();
                for (QWidget *widget : widgets) {
                    if (dynamic_cast<MainWindow *>(widget)) {
                        std::printf("window visible=%d size=%dx%d\n", widget->isVisible() ? 1 : 0, widget->width(),
                                    widget->height());
                        std::fflush(stdout);
                    }
                }
                QCoreApplication::quit();
            });
        }
    });
}
