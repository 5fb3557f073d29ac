// The autostart registration as an XDG autostart entry: a desktop file in the
// user's "autostart" configuration folder, which desktop sessions start at
// log-on.
#include "vudov_core/startup_manager.h"

#include "vudov_core/file_util.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// Worked out on the first call and then kept, so the application name must be set before that.
// Without one, the executable's file name serves, less any ".exe".
const QString &StartupManagerLinuxImpl::valueName()
{
    static const QString name = []() {
        QString result = QCoreApplication::applicationName();
        if (result.isEmpty()) {
            result = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
            if (result.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
                result.chop(4);
        }
        return result;
    }();
    return name;
}

// "My App" gives "autostart/my-app.desktop" below the configuration folder. Registering and
// unregistering both use this path and so address the same file.
QString StartupManagerLinuxImpl::entryPath()
{
    // A desktop-file id: lower case, no spaces.
    const QString id = valueName().toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/autostart/") + id
           + QLatin1String(".desktop");
}

// Builds the Exec value: the quoted program path followed by --autostart. A path with a line break
// gives an empty string, as the break would end the Exec line early.
QString StartupManagerLinuxImpl::execValue(const QString &programPath)
{
    if (programPath.contains(QLatin1Char('\n')) || programPath.contains(QLatin1Char('\r')))
        return QString();
    // Inside double quotes, '"', '`', '$' and '\' take a backslash; then the
    // value's own string escaping doubles every backslash, and '%' (a field
    // code) is written "%%".
    QString quoted = QStringLiteral("\"");
    // First pass, the quoting: a$b becomes a\$b.
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1String("\" --autostart");
    QString value;
    // Second pass, which must come after the quoting because it also doubles the backslashes added
    // there: a\$b becomes a\\$b. A backslash in the path itself thus ends up as four.
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            value += QLatin1String("\\\\");
        else if (c == QLatin1Char('%'))
            value += QLatin1String("%%");
        else
            value += c;
    }
    return value;
}

bool StartupManagerLinuxImpl::registerApplication(const QString &programPath)
{
    const QString exec = execValue(programPath);
    // Only a rejected path gives an empty value; even an empty path yields the quotes and the
    // option.
    if (exec.isEmpty()) {
        qCritical() << "Cannot write an autostart entry for a program path with a line break";
        return false;
    }
    // The name is merely shown, so line breaks are dropped here instead of failing the
    // registration.
    QString name = valueName();
    name.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    const QString path = entryPath();
    // The autostart folder may not exist yet; mkpath() also succeeds when it does.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qCritical() << "Cannot create directory:" << QFileInfo(path).absolutePath();
        return false;
    }
    const QString content = QLatin1String("[Desktop Entry]\nType=Application\nName=") + name + QLatin1String("\nExec=")
                            + exec + QLatin1Char('\n');
    return FileUtil::writeAll(path, content.toUtf8());
}

void StartupManagerLinuxImpl::unregisterApplication()
{
    const QString path = entryPath();
    // exists() follows links and is false for a dangling one; the second test lets such a link be
    // removed too.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        qDebug() << "No autostart entry to remove:" << path;
        return;
    }
    QFile file(path);
    if (!file.remove())
        qCritical() << "Cannot remove file:" << path << file.errorString();
}

QString FileUtil::toShortPathName(const QString &path)
{
    // Linux file systems have no short names.
    return path;
}
