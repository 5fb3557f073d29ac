/*
 * Stores one log record and builds its text forms on demand: the constructor only takes in the
 * parts, and formattedLine() joins the local time, the level's name, shortFunctionName() and the
 * message. Both results are cached in mutable members without a lock, so the first reading of one
 * object must stay within one thread.
 */
#include "application_logger/log_event.h"

#include "vudov_core/string_util.h"

#include <QStringList>

#include <ctime>

LogEvent::LogEvent() = default;

LogEvent::LogEvent(LogLevel level, const QString &category, const QString &file, const QString &function, int line,
                   int version, const QString &message, qint64 timeUtcMillis)
    : m_isNull(false)
    , m_level(level)
    , m_category(category)
    , m_file(file)
    , m_function(function)
    , m_line(line)
    , m_version(version)
    , m_message(message)
    , m_timeUtcMillis(timeUtcMillis)
{
}

QString LogEvent::shortFunctionName() const
{
    // An empty name is a valid result, so a flag and not the text tells whether it was computed.
    if (!m_hasShortFunctionName) {
        const QStringList parts = StringUtil::functionNameFromSignature(m_function)
                                      .split(QStringLiteral("::"), Qt::SkipEmptyParts, Qt::CaseSensitive);
        if (parts.size() >= 2)
            m_shortFunctionName = parts.at(parts.size() - 2) + QStringLiteral("::") + parts.last();
        else if (parts.size() == 1)
            m_shortFunctionName = parts.first();
        else
            m_shortFunctionName = QStringLiteral("");
        m_hasShortFunctionName = true;
    }
    return m_shortFunctionName;
}

namespace {

// "hh:mm:ss:zzz" of a UTC time in the local time zone.
QByteArray localTimeOfDay(qint64 utcMillis)
{
    qint64 seconds = utcMillis / 1000;
    int millis = int(utcMillis % 1000);
    // Division rounds towards zero: -1 ms gives second 0 and -1, which becomes second -1 and 999.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const std::time_t time = std::time_t(seconds);
    std::tm local {};
    localtime_r(&time, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%03d", local.tm_hour, local.tm_min, local.tm_sec, millis);
    return QByteArray(text);
}

} // namespace

QByteArray LogEvent::formattedLine() const
{
    // The separators keep a built line from being null, so null means not built yet.
    if (m_formattedLine.isNull()) {
        QByteArray line = localTimeOfDay(m_timeUtcMillis);
        line += ' ';
        line += m_level.name().toUpper().toUtf8();
        line += ' ';
        line += shortFunctionName().toUtf8();
        line += ':';
        line += QByteArray::number(m_line);
        line += " - ";
        line += m_message.toUtf8();
        // One search finds either tag, since both end in "pre]".
        if (line.contains("pre]")) {
            line.replace("[pre]", "");
            line.replace("[/pre]", "");
        }
        m_formattedLine = line;
    }
    return m_formattedLine;
}

QString LogEvent::unescapedMessage(const QString &message)
{
    if (!message.contains(QLatin1Char('\\')))
        return message;
    QString text = message;
    // The pair goes first; taken singly, its two halves would give two line breaks.
    text.replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
    text.replace(QStringLiteral("\\r"), QStringLiteral("\r\n"));
    text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    text.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    return text;
}
