/*
 * Finds, names, lists and prunes the log and crash report files, and writes the crash reports.
 * Folders are worked out anew, and created, on each request; file names come from a clock that
 * tests can replace. Listings run oldest first, which pruning relies on to delete from the front.
 * Apart from that clock, which has its own mutex, no state is kept here.
 */
#include "application_logger/impl/log_files.h"

#include "vudov_core/file_util.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards g_clock, which is empty unless a test has set it.
QMutex g_clockMutex;
std::function<QDateTime()> g_clock;

QString fallbackFolderPath()
{
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QString::fromLocal8Bit(program_invocation_short_name);
    if (name.isEmpty())
        name = QStringLiteral("application");
    // The name is one folder, never a path.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir::homePath() + QStringLiteral("/.") + name;
}

QDir folder(const QString &subfolder)
{
    // Read on each call, so a new application name or data folder setting applies from the next
    // request on.
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Before the application is named, that is the shared data folder of
    // every program: take a folder of this program's own under it.
    if (!base.isEmpty() && QCoreApplication::applicationName().isEmpty()
        && QCoreApplication::organizationName().isEmpty())
        base += QLatin1Char('/')
                + QString::fromLocal8Bit(program_invocation_short_name).replace(QLatin1Char('/'), QLatin1Char('_'));
    if (!base.isEmpty()) {
        const QString path = QDir::toNativeSeparators(base + QLatin1Char('/') + subfolder);
        // Owner only: crash reports hold stack frames, logs whatever was logged.
        if (FileUtil::makePrivateFolderChain(path))
            return QDir(path);
    }
    // Never the home folder itself: listing and pruning must not reach
    // files of others.
    const QString fallback = QDir::toNativeSeparators(fallbackFolderPath());
    FileUtil::makePrivateFolderChain(fallback);
    // Both subfolders end up in this same folder. The listings stay apart by their patterns, as a
    // name ending in "_log.txt" does not match "*.log".
    return QDir(fallback);
}

QFileInfoList oldestFirst(const QDir &dir, const QString &pattern)
{
    // Time alone sorts newest first, hence Reversed. Sorting by name would not give the age,
    // because names start with the day.
    return dir.entryInfoList(QStringList {pattern}, QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed);
}

// Expects the oldest first and keep not negative. With 12 files and keep 10, indexes 0 and 1 are
// removed; with 10 or fewer, none.
void prune(const QFileInfoList &files, int keep)
{
    for (int i = 0; i + keep < files.size(); ++i)
        QFile::remove(files.at(i).absoluteFilePath());
}

bool writeFully(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        // A write may take only part of the bytes, so the loop goes on from there. An interrupted
        // call is repeated; a result of zero counts as failure, which avoids looping forever.
        const ssize_t count = ::write(fd, data, size_t(left));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data += count;
        left -= count;
    }
    return true;
}

// Whole seconds in UTC: two calls within one second give the same text, so callers must expect a
// name already in use.
QString dateTimeText()
{
    return application_logger_impl::LogFiles::currentDateTimeUtc().toString(QStringLiteral("dd-MM-yyyy-hh-mm-ss"));
}

} // namespace

QDir application_logger_impl::LogFiles::logFolder()
{
    return folder(QStringLiteral("log"));
}

QDir application_logger_impl::LogFiles::crashReportsFolder()
{
    return folder(QStringLiteral("Crash Reports"));
}

QString application_logger_impl::LogFiles::newLogFileName()
{
    return dateTimeText() + QStringLiteral("_log.txt");
}

QString application_logger_impl::LogFiles::newCrashReportFileName()
{
    return QStringLiteral("crash-") + dateTimeText() + QStringLiteral(".log");
}

QFileInfoList application_logger_impl::LogFiles::logFiles()
{
    return oldestFirst(logFolder(), QStringLiteral("*_log.txt"));
}

QFileInfoList application_logger_impl::LogFiles::crashReportFiles()
{
    return oldestFirst(crashReportsFolder(), QStringLiteral("*.log"));
}

void application_logger_impl::LogFiles::pruneLogFiles(int keep, const QString &openFilePath)
{
    QFileInfoList files = logFiles();
    if (!openFilePath.isEmpty()) {
        const QString open = QFileInfo(openFilePath).absoluteFilePath();
        // The open file is taken off the list but uses one of the kept places: of 12 files with
        // keep 10, 11 remain, keep becomes 9 and the two oldest go. Walking backwards keeps the
        // indexes valid during removal.
        for (int i = files.size() - 1; i >= 0; --i) {
            if (files.at(i).absoluteFilePath() == open) {
                files.removeAt(i);
                --keep;
            }
        }
    }
    // With keep 0 and an open file the count drops to -1, which prune cannot take.
    prune(files, qMax(keep, 0));
}

void application_logger_impl::LogFiles::pruneCrashReports(int keep)
{
    prune(crashReportFiles(), keep);
}

// Returns the path of the complete report, or an empty string on failure. It prunes nothing, so
// reports may exceed the kept number until settings are next applied.
QString application_logger_impl::LogFiles::writeCrashReport(const QString &text)
{
    const QDir dir = crashReportsFolder();
    const QString name = newCrashReportFileName();
    // Drops the four characters of ".log" so that a number fits before it: a second report in the
    // same second ends in "-2.log".
    const QString stem = name.left(name.size() - 4);
    constexpr int kMaxAttempts = 1000;
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        const QString path = dir.filePath(
            attempt == 1 ? name : stem + QLatin1Char('-') + QString::number(attempt) + QStringLiteral(".log"));
        const QByteArray nativePath = QFile::encodeName(path);
        // Created new and for the owner only.
        const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            // Only a taken name is worth another try; other errors would most likely repeat.
            if (errno == EEXIST)
                continue;
            return QString();
        }
        QByteArray content;
        content += "Please, send this crash report to application manufacturer.\r\n\r\n";
        content += "Timestamp: " + currentDateTimeUtc().toString(Qt::TextDate).toUtf8() + "\r\n";
        content += "Application: " + QCoreApplication::applicationName().toUtf8() + "\r\n";
        content += "Version: " + QCoreApplication::applicationVersion().toUtf8() + "\r\n";
        content += "Platform: " + QSysInfo::prettyProductName().toUtf8() + "\r\n\r\n";
        content += text.toUtf8();
        // The result is kept and not acted on yet, so the descriptor is closed on both paths.
        const bool written = writeFully(fd, content);
        // A full disk or a size limit: an empty or cut report would pass for
        // one and take a kept slot.
        if (::close(fd) != 0 || !written) {
            ::unlink(nativePath.constData());
            return QString();
        }
        return path;
    }
    return QString();
}

QDateTime application_logger_impl::LogFiles::currentDateTimeUtc()
{
    {
        QMutexLocker locker(&g_clockMutex);
        // The clock runs under this non-recursive mutex, so it must not call back into
        // currentDateTimeUtc or setClockForTesting.
        if (g_clock)
            return g_clock();
    }
    return QDateTime::currentDateTimeUtc();
}

void application_logger_impl::LogFiles::setClockForTesting(const std::function<QDateTime()> &clock)
{
    QMutexLocker locker(&g_clockMutex);
    // An empty function brings the system clock back.
    g_clock = clock;
}
