#pragma once

#include <QDateTime>
#include <QDir>
#include <QFileInfoList>
#include <QString>

#include <functional>

namespace application_logger_impl {

// Folders, names and pruning of the log files and crash reports. Folders are
// resolved anew on every call from the application's names in effect then.
class LogFiles {
public:
    static constexpr int kKeptCrashReports = 10;

    // "log" and "Crash Reports" under the application-data folder, created if
    // missing (missing levels 0700); a dedicated folder under the home folder
    // when that fails.
    static QDir logFolder();
    static QDir crashReportsFolder();

    // "dd-MM-yyyy-hh-mm-ss_log.txt" and "crash-dd-MM-yyyy-hh-mm-ss.log" of
    // the current UTC time.
    static QString newLogFileName();
    static QString newCrashReportFileName();

    // Oldest first.
    static QFileInfoList logFiles();
    static QFileInfoList crashReportFiles();

    // Deletes the oldest files beyond the count. The file being written,
    // when named, counts as one of those kept and is never deleted, whatever
    // its time says (the clock may have stepped back).
    static void pruneLogFiles(int keep, const QString &openFilePath = QString());
    static void pruneCrashReports(int keep);

    // The report file: header lines, then the text as it came. A report never
    // replaces another: a name taken already gets "-2", "-3", ... before
    // ".log". The file is created 0600. Returns the file's path; empty when
    // the report could not be written in full, and then no file is left.
    static QString writeCrashReport(const QString &text);

    // The clock of file names and report timestamps; tests replace it.
    static QDateTime currentDateTimeUtc();
    static void setClockForTesting(const std::function<QDateTime()> &clock);
};

} // namespace application_logger_impl
