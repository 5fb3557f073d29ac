#pragma once

#include "application_logger/application_logger_settings.h"
#include "application_logger/log_event.h"

#include <QDir>
#include <QFileInfoList>
#include <QObject>

// The process-wide sink of Qt's message log: filters each message by level and
// by the logging function's name, and writes it as one line to the console,
// to the per-run log file, to an in-memory tail and to the logEvent signal.
// A critical message of the category "crash" becomes a crash-report file.
class ApplicationLogger : public QObject {
    Q_OBJECT

public:
    // The one logger; the first call installs the message handler.
    static ApplicationLogger *global();

    virtual ApplicationLoggerSettings settings() = 0;
    virtual void setSettings(const ApplicationLoggerSettings &settings) = 0;
    virtual QString newCrashReportFileName() = 0;
    virtual void removeCrashReports() = 0;
    // The end of the in-memory tail: at most maxBytes bytes of its lines
    // joined by CR LF.
    virtual QString recentLogText(int maxBytes) = 0;
    // Oldest first.
    virtual QFileInfoList logFiles() = 0;
    virtual QFileInfoList crashReportFiles() = 0;
    virtual QDir logFolder() = 0;
    virtual QDir crashReportsFolder() = 0;

signals:
    void logEvent(const LogEvent &event);

protected:
    using QObject::QObject;
};
