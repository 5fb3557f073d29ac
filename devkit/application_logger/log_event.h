#pragma once

#include "application_logger/log_level.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

// One record of Qt's message log, as the logger passes it to its sinks.
class LogEvent {
public:
    // A null event: level Fatal, empty texts, zeros.
    LogEvent();
    LogEvent(LogLevel level, const QString &category, const QString &file, const QString &function, int line,
             int version, const QString &message, qint64 timeUtcMillis);

    bool isNull() const { return m_isNull; }
    LogLevel level() const { return m_level; }
    QString category() const { return m_category; }
    QString file() const { return m_file; }
    QString function() const { return m_function; }
    int line() const { return m_line; }
    int version() const { return m_version; }
    QString message() const { return m_message; }
    qint64 timeUtcMillis() const { return m_timeUtcMillis; }

    // "Class::method" of the logging function's signature; computed once.
    QString shortFunctionName() const;
    // "hh:mm:ss:zzz LEVEL Class::method:LINE - message" (local time) as
    // UTF-8, without line terminator; computed once.
    QByteArray formattedLine() const;

    // Undoes the escapes that Qt's debug stream writes inside quoted strings
    // (line breaks become CR LF, tabs and quotes their characters).
    static QString unescapedMessage(const QString &message);

private:
    bool m_isNull = true;
    LogLevel m_level;
    QString m_category;
    QString m_file;
    QString m_function;
    int m_line = 0;
    int m_version = 0;
    QString m_message;
    qint64 m_timeUtcMillis = 0;
    mutable bool m_hasShortFunctionName = false;
    mutable QString m_shortFunctionName;
    mutable QByteArray m_formattedLine;
};

Q_DECLARE_METATYPE(LogEvent)
