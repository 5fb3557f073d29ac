#include "tolvar_server_gui/path_util.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QLatin1String GeneratedFilesFolder("/GeneratedFiles/");

} // namespace

QString PathUtil::tolvarServerAppPathName()
{
    return tolvarServerAppPathName(QCoreApplication::applicationDirPath());
}

QString PathUtil::tolvarServerAppPathName(const QString &applicationDirPath)
{
    static const QString programName = QStringLiteral("tolvar_server_app");
    const QString folder = QDir::fromNativeSeparators(applicationDirPath);
    QString path;
    const int generated = folder.indexOf(GeneratedFilesFolder);
    if (generated < 0) {
        path = folder + QLatin1Char('/') + programName;
    } else {
        // Inside a build tree: the server program sits in its own folder of
        // the same tree, in the same configuration.
        const QString treeRoot = QFileInfo(folder.left(generated)).absolutePath();
        const QString configuration =
            folder.endsWith(QLatin1String("/Debug")) ? QStringLiteral("Debug") : QStringLiteral("Release");
        path = treeRoot + QLatin1String("/tolvar_server_app") + GeneratedFilesFolder + configuration + QLatin1Char('/')
               + programName;
    }
    // Linux programs have no file suffix.
    if (!QFileInfo::exists(path))
        qCritical() << "File not found:" << path;
    return path;
}

QString PathUtil::tolvarServerAppDirPath()
{
    return QFileInfo(tolvarServerAppPathName()).absolutePath();
}

QString PathUtil::defaultStorageDir()
{
    return storageDirFromAppDataDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString PathUtil::storageDirFromAppDataDir(const QString &appDataDir)
{
    // The control panel's folder is named after it ("Tolvar Server GUI");
    // the server's storage is the same name without " GUI". Only the last
    // component changes: a home folder holding " GUI" keeps it.
    const int slash = appDataDir.lastIndexOf(QLatin1Char('/'));
    QString last = appDataDir.mid(slash + 1);
    last.remove(QStringLiteral(" GUI"));
    return appDataDir.left(slash + 1) + last;
}
