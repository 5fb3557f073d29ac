#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

// The severity of a log event; a smaller number is more severe.
class LogLevel {
    Q_GADGET

public:
    enum Value : qint32 { Fatal = 0, Critical = 1, Warning = 2, Info = 3, Debug = 4 };
    Q_ENUM(Value)

    LogLevel() = default;
    LogLevel(Value value);
    explicit LogLevel(qint32 value);

    static LogLevel fromQtMsgType(QtMsgType type);
    // Fatal, Critical, Warning, Info, Debug.
    static QList<LogLevel> allValues();

    qint32 intValue() const { return m_value; }
    // "Fatal" ... "Debug"; the decimal number (and a critical log line) for
    // a value outside the table.
    QString name() const;

    bool operator==(const LogLevel &other) const { return m_value == other.m_value; }
    bool operator!=(const LogLevel &other) const { return m_value != other.m_value; }

private:
    qint32 m_value = Fatal;
};
