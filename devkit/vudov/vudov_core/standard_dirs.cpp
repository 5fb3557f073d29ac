#include "vudov_core/standard_dirs.h"

#include <QCoreApplication>
#include <QStandardPaths>

QDir StandardDirs::resourcesDir()
{
    return resourcesDirFor(QCoreApplication::applicationDirPath());
}

QDir StandardDirs::resourcesDirFor(const QString &applicationDirPath)
{
    // A build tree keeps generated files beside the resources it was made from.
    const int generated = applicationDirPath.indexOf(QLatin1String("/GeneratedFiles/"));
    if (generated >= 0)
        return QDir(applicationDirPath.left(generated));
    // Installed by the package: shared data of the application; run from
    // anywhere else: a hidden folder of the user named after it.
    if (applicationDirPath == QLatin1String("/usr/bin"))
        return QDir(QStringLiteral("/usr/share/") + QCoreApplication::applicationName());
    return QDir(QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + QStringLiteral("/.")
                + QCoreApplication::applicationName());
}
