#pragma once

#include "tolvar_server_gui/central_widget.h"
#include "tolvar_server_gui/close_to_tray_popup_widget.h"

#include <QMainWindow>
#include <QPointer>

class SystemTrayIcon;

// The control panel's window: the server form, the tray icon, and closing to
// the tray. Never deleted on close, only hidden.
class MainWindow : public QMainWindow {
public:
    static constexpr int DesignWidth = 540;
    static constexpr int DesignHeight = 400;

    // Tests give the server form's options.
    explicit MainWindow(const CentralWidget::Options &options = CentralWidget::Options());
    ~MainWindow() override;

    void showCloseToTrayPopup();

    CentralWidget *centralForm() const { return m_centralWidget; }
    SystemTrayIcon *trayIcon() const { return m_trayIcon; }
    CloseToTrayPopupWidget *closeToTrayPopup() const { return m_closeToTrayPopup; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    SystemTrayIcon *m_trayIcon = nullptr;
    QPointer<CloseToTrayPopupWidget> m_closeToTrayPopup;
    CentralWidget *m_centralWidget = nullptr;
};
