#pragma once

#include "application_logger/application_logger_settings.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTemporaryDir>

// Every line the process's application logger writes while this lives,
// split where a line break would end a line of the log file. The logger's
// folders lie in a temporary data folder meanwhile and its file output is
// off; the settings before come back afterwards. Main thread.
class LoggedLines {
public:
    LoggedLines();
    ~LoggedLines();
    LoggedLines(const LoggedLines &) = delete;
    LoggedLines &operator=(const LoggedLines &) = delete;

    const QList<QByteArray> &lines() const { return m_lines; }
    QList<QByteArray> containing(const QByteArray &text) const;
    bool anyStartsWith(const QByteArray &text) const;

private:
    QTemporaryDir m_dataHome;
    QByteArray m_previousDataHome;
    ApplicationLoggerSettings m_previousSettings;
    QObject m_context;
    QList<QByteArray> m_lines;
};
