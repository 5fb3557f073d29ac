#include "application_logger/log_level.h"

#include <QtDebug>

LogLevel::LogLevel(Value value)
    : m_value(value)
{
}

LogLevel::LogLevel(qint32 value)
    : m_value(value)
{
}

LogLevel LogLevel::fromQtMsgType(QtMsgType type)
{
    switch (type) {
    case QtFatalMsg:
        return Fatal;
    case QtCriticalMsg:
        return Critical;
    case QtWarningMsg:
        return Warning;
    case QtInfoMsg:
        return Info;
    default:
        return Debug;
    }
}

QList<LogLevel> LogLevel::allValues()
{
    return {Fatal, Critical, Warning, Info, Debug};
}

QString LogLevel::name() const
{
    switch (m_value) {
    case Fatal:
        return QStringLiteral("Fatal");
    case Critical:
        return QStringLiteral("Critical");
    case Warning:
        return QStringLiteral("Warning");
    case Info:
        return QStringLiteral("Info");
    case Debug:
        return QStringLiteral("Debug");
    default: {
        const QString text = QString::number(m_value);
        qCritical() << "Unexpected m_value:" << text;
        return text;
    }
    }
}
