/*
 * Turns Qt's message types into severities and severities into names.
 */
#include "application_logger/log_level.h"

#include "vudov_core/meta_enum_util.h"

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
    // Qt's own numbers do not run by severity (QtInfoMsg is 4), so they are mapped, not cast.
    switch (type) {
    case QtFatalMsg:
        return Fatal;
    case QtCriticalMsg:
        return Critical;
    case QtWarningMsg:
        return Warning;
    case QtInfoMsg:
        return Info;
    // QtDebugMsg and unknown types end here.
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
    return MetaEnumUtil::nameOrNumber<Value>(m_value, VUDOV_LOGGER_HERE, MetaEnumUtil::NumberInLog::Quoted);
}
