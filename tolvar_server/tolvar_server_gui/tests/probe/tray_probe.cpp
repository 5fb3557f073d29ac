// A control panel in miniature for the tray tests: a main window and the tray
// icon. It prints where the icon is, every change of the window's state and,
// when the tray menu is open, where its rows are; "minimize" on stdin
// minimises the window.
#include "tolvar_server_gui/system_tray_icon.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

// Flushed at once, because standard output into a pipe is block-buffered and the reader would wait
// for the line.
void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Left, top, width and height in that order, as in "10 20 22 22".
QString rect(const QRect &r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Hiding the window through the tray must not end the probe.
    QApplication::setQuitOnLastWindowClosed(false);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tolvar server"));
    window.resize(300, 200);
    window.show();
    SystemTrayIcon tray(&window);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        // The bytes read are not null-terminated, hence the explicit length. startsWith() ignores
        // the line break after the word.
        if (n > 0 && QByteArray(buffer, int(n)).startsWith("minimize"))
            window.showMinimized();
    });

    // The last line printed of each kind; a line is repeated only after it has changed.
    QString lastIcon;
    QString lastWindow;
    QString lastMenu;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QRect icon = tray.geometry();
        // The geometry is empty until a tray has taken the icon in.
        if (QSystemTrayIcon::isSystemTrayAvailable() && icon.width() > 0) {
            const QString line = QStringLiteral("icon ") + rect(icon);
            if (line != lastIcon)
                say(lastIcon = line);
        }
        const QString state = QStringLiteral("window visible=%1 minimized=%2 active=%3")
                                  .arg(window.isVisible())
                                  .arg(window.isMinimized())
                                  .arg(window.isActiveWindow());
        if (state != lastWindow)
            say(lastWindow = state);
        QString menuLine;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // The menu is built anew on each request, so it is looked up by type among the
            // top-level windows.
            auto *menu = dynamic_cast<SystemTrayIconContextMenu *>(top);
            if (!menu || !menu->isVisible())
                continue;
            QStringList rows;
            for (QAction *action : menu->actions()) {
                // actionGeometry() is relative to the menu; the reader needs screen positions to
                // click at.
                const QRect r(menu->mapToGlobal(menu->actionGeometry(action).topLeft()),
                              menu->actionGeometry(action).size());
                rows << (action->isSeparator() ? QStringLiteral("-") : action->text()) + QLatin1Char(' ') + rect(r);
            }
            menuLine = QStringLiteral("menu ") + rows.join(QStringLiteral(";"));
        }
        // A closed menu prints nothing and keeps lastMenu, so reopening it at the same place
        // prints no new line.
        if (!menuLine.isEmpty() && menuLine != lastMenu)
            say(lastMenu = menuLine);
    });
    // States shorter than 50 ms can go unnoticed.
    poll.start(50);
    return app.exec();
}
