#pragma once

#include "application_logger/application_logger_settings.h"
#include "application_logger/log_event.h"

#include <QDir>
#include <QFile>
#include <QFileInfoList>
#include <QList>
#include <QObject>
#include <QRecursiveMutex>
#include <QRegularExpression>
#include <QVector>

namespace application_logger_impl {

// Turns Qt log messages into log events and hands the passing ones to the
// sinks. One recursive lock guards settings, filter, log file and tail, so a
// receiver of logEvent that logs again on the same thread does not deadlock.
class LogEventHandler : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kTailMaxBytes = 1048576;

    // The process's handler; the first call installs it as Qt's message
    // handler.
    static LogEventHandler *instance();

    // A handler that is not installed (instance() installs its own).
    LogEventHandler();
    ~LogEventHandler() override;

    // The starting settings: console and file output on, level Debug,
    // 1 MiB files, 10 of them, no filter.
    static ApplicationLoggerSettings startingSettings();

    void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);

    ApplicationLoggerSettings settings() const;
    void setSettings(const ApplicationLoggerSettings &settings);
    void removeCrashReports();
    QString recentLogText(int maxBytes) const;
    QFileInfoList logFiles() const;
    QFileInfoList crashReportFiles() const;
    QDir logFolder() const;
    QDir crashReportsFolder() const;

    // A filter pattern ("*", "?" and "[...]" wildcards) as a regular
    // expression; an event matches when it matches from the name's start.
    static QRegularExpression wildcardExpression(const QString &pattern);

signals:
    void logEvent(const LogEvent &event);

private:
    static void qtMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    void applySettings(const ApplicationLoggerSettings &settings);
    // Filters the event, writes it where the settings say and emits it.
    void deliver(const LogEvent &event);
    bool passes(const LogEvent &event) const;
    void writeToConsole(const LogEvent &event);
    void writeToFile(const LogEvent &event);
    void appendToTail(const LogEvent &event);

    mutable QRecursiveMutex m_mutex;
    ApplicationLoggerSettings m_settings;
    QVector<QRegularExpression> m_patterns;
    QList<QByteArray> m_tail;
    qint64 m_tailBytes = 0;
    QFile m_logFile;
};

} // namespace application_logger_impl
