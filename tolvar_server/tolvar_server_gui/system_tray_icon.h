#pragma once

#include "vudov_gui/context_menu_base.h"

#include <QSystemTrayIcon>

// The control panel's tray icon: a click shows or hides the main window.
class SystemTrayIcon : public QSystemTrayIcon {
public:
    explicit SystemTrayIcon(QWidget *mainWindow);
    ~SystemTrayIcon() override;

    QWidget *mainWindow() const { return m_mainWindow; }
    void onActivated(QSystemTrayIcon::ActivationReason reason);

private:
    QWidget *m_mainWindow;
};

// "Show / Hide", a separator and "Quit"; built afresh on each request and
// deleted once closed.
class SystemTrayIconContextMenu : public ContextMenuBase {
public:
    explicit SystemTrayIconContextMenu(SystemTrayIcon *trayIcon);
    ~SystemTrayIconContextMenu() override;
};
