/*
 * Detects an autostart launch from the application's arguments, and replaces the logon
 * registration by removing it before writing a new one.
 */
#include "vudov_core/startup_manager.h"

#include "vudov_core/file_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

namespace {

const QLatin1String AutostartSwitch("--autostart");

} // namespace

bool StartupManager::isAutostarted()
{
    // The argument list belongs to the application object, so without one the answer is false.
    if (QCoreApplication::instance() == nullptr)
        return false;
    return QCoreApplication::arguments().contains(AutostartSwitch);
}

void StartupManager::setEnabled(bool enabled)
{
    // Runs in both cases, so enabling twice starts from a removed entry and picks up the current
    // program path.
    StartupManagerLinuxImpl::unregisterApplication();
    if (!enabled)
        return;
    StartupManagerLinuxImpl::registerApplication(
        QDir::toNativeSeparators(FileUtil::toShortPathName(QCoreApplication::applicationFilePath())));
}
