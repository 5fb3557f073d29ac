#include "tolvar_server_gui/main_window.h"

#include "tolvar_server_gui/close_to_tray_popup_widget.h"
#include "tolvar_server_gui/config.h"
#include "tolvar_server_gui/general_config.h"
#include "tolvar_server_gui/system_tray_icon.h"
#include "vudov_core/startup_manager.h"
#include "vudov_gui/dpi.h"
#include "vudov_gui/widget_util.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

GeneralConfig currentGeneralConfig()
{
    return GeneralConfig::getFrom(Config::global()->commonConfigSections());
}

} // namespace

MainWindow::MainWindow(const CentralWidget::Options &options)
    : QMainWindow(nullptr)
{
    // No presence mutex here: nothing ever waits on it or opens it, and the
    // single-instance guard already marks a running control panel.
    const GeneralConfig general = currentGeneralConfig();
    // Hidden only where the tray icon can bring the window back.
    const bool startHidden = general.m_startAtSystemStartup && StartupManager::isAutostarted()
                             && general.m_startMinimized && QSystemTrayIcon::isSystemTrayAvailable();
    if (!startHidden)
        show();
    m_centralWidget = new CentralWidget(options, this);
    setCentralWidget(m_centralWidget);
    resize(Dpi(this).scaled(QSize(DesignWidth, DesignHeight)));
    m_trayIcon = new SystemTrayIcon(this);
}

MainWindow::~MainWindow()
{
    delete m_trayIcon;
    m_trayIcon = nullptr;
    // A popup still open goes with the window's children; the window is
    // past hiding by then.
    if (m_closeToTrayPopup)
        disconnect(m_closeToTrayPopup, nullptr, this, nullptr);
    m_closeToTrayPopup.clear();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    const GeneralConfig general = currentGeneralConfig();
    if (QSystemTrayIcon::isSystemTrayAvailable() && general.m_closeToTray) {
        if (general.m_showCloseToTrayNotification) {
            showCloseToTrayPopup();
            event->ignore();
            return;
        }
        WidgetUtil::toggleVisibility(this);
        return;
    }
    event->accept();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void MainWindow::showCloseToTrayPopup()
{
    if (m_closeToTrayPopup)
        return;
    m_closeToTrayPopup = new CloseToTrayPopupWidget(this);
    connect(m_closeToTrayPopup, &QObject::destroyed, this, [this] { WidgetUtil::toggleVisibility(this); });
    m_closeToTrayPopup->popupOver(this);
}
