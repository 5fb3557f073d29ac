/*
 * Sets up the application object and keeps the system's autostart entry equal to the stored
 * start-at-system-startup setting. A config update rewrites the entry only if that setting
 * changed; destruction writes it without comparing.
 */
#include "tolvar_server_gui/application.h"

#include "tolvar_server_gui/config.h"
#include "tolvar_server_gui/general_config.h"
#include "tolvar_server_gui/resources.h"
#include "vudov_core/startup_manager.h"
#include "vudov_core/version.h"
#include "vudov_gui/mstyle.h"
#include "vudov_gui/typography.h"

#include <QDebug>

namespace {

bool startsAtSystemStartup()
{
    return GeneralConfig::getFrom(Config::global()->commonConfigSections()).m_startAtSystemStartup;
}

} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setStyle(MStyle::create(style()));
    setFont(Typography::global().applicationFont());
    setApplicationVersion(Version(1, 0, 0, 1).toString());
    // Hiding the main window to the tray would otherwise count as closing the last window and end
    // the event loop.
    setQuitOnLastWindowClosed(false);
    setWindowIcon(Resources::global().appIcon());
    connect(Config::global(), &ApplicationConfig::configUpdated, this, &Application::onConfigUpdated);
}

Application::~Application()
{
    // The entry is written afresh at every exit, also by a second instance
    // that stepped aside.
    StartupManager::setEnabled(startsAtSystemStartup());
}

void Application::onConfigUpdated(const ConfigUpdatedEvent &event)
{
    // The old value comes from the event and the new one from the store, so a change to another
    // setting leaves the entry alone.
    const bool before = GeneralConfig::getFrom(event.oldSections).m_startAtSystemStartup;
    const bool now = startsAtSystemStartup();
    if (before != now)
        StartupManager::setEnabled(now);
}
