/*
 * Puts the control panel into the system tray and turns activations of the icon into actions on
 * the main window. A plain click toggles the window directly; a context request builds a new menu
 * whose entries toggle the window or end the program.
 */
#include "tolvar_server_gui/system_tray_icon.h"

#include "tolvar_server_gui/resources.h"
#include "vudov_gui/glyphs.h"
#include "vudov_gui/maction.h"
#include "vudov_gui/widget_util.h"

#include <QCoreApplication>
#include <QPointer>

// The window is also the icon's QObject parent and deletes it, so the plain pointer m_mainWindow
// stays valid for the icon's life.
SystemTrayIcon::SystemTrayIcon(QWidget *mainWindow)
    : QSystemTrayIcon(mainWindow)
    , m_mainWindow(mainWindow)
{
    setIcon(Resources::global().appIcon());
    connect(this, &QSystemTrayIcon::activated, this, &SystemTrayIcon::onActivated);
    setVisible(true);
}

SystemTrayIcon::~SystemTrayIcon() = default;

void SystemTrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        WidgetUtil::toggleVisibility(m_mainWindow);
        break;
    case QSystemTrayIcon::Context:
        (new SystemTrayIconContextMenu(this))->popup();
        break;
    // Double and middle clicks do nothing.
    default:
        break;
    }
}

SystemTrayIconContextMenu::SystemTrayIconContextMenu(SystemTrayIcon *trayIcon)
    : ContextMenuBase(nullptr)
{
    auto *showHide = new QAction(QStringLiteral("Show / Hide"), this);
    // The tray icon may go with the main window while the menu is open.
    QPointer<QWidget> mainWindow = trayIcon->mainWindow();
    connect(showHide, &QAction::triggered, this, [mainWindow] {
        if (mainWindow)
            WidgetUtil::toggleVisibility(mainWindow);
    });
    addAction(showHide);
    addSeparator();
    auto *quit = new MAction(QStringLiteral("Quit"), this);
    quit->setSvgIcon(Glyphs::quit());
    // exit() leaves the event loop without sending the window a close event.
    connect(quit, &QAction::triggered, this, [] { QCoreApplication::exit(0); });
    addAction(quit);
}

SystemTrayIconContextMenu::~SystemTrayIconContextMenu() = default;
