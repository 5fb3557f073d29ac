/*
 * Builds the logger's settings value and turns it into text. One constructor leaves a null value
 * and the other clamps the file limits while storing them. There are no setters, so a changed
 * setting means a new object.
 */
#include "application_logger/application_logger_settings.h"

#include "vudov_core/to_string_builder.h"

ApplicationLoggerSettings::ApplicationLoggerSettings() = default;

// Limits out of range move to the nearest bound and are not refused: a size of 0 is stored as
// 1048576 and a count of 5000 as 1024. The value counts as non-null even if the other arguments
// equal the defaults.
ApplicationLoggerSettings::ApplicationLoggerSettings(bool consoleOutput, bool fileOutput, LogLevel level,
                                                     qint64 maxFileSize, int maxFileCount, bool filterEnabled,
                                                     const QString &filterText)
    : m_isNull(false)
    , m_consoleOutput(consoleOutput)
    , m_fileOutput(fileOutput)
    , m_level(level)
    , m_maxFileSize(qBound(kMinFileSize, maxFileSize, kMaxFileSize))
    , m_maxFileCount(qBound(kMinFileCount, maxFileCount, kMaxFileCount))
    , m_filterEnabled(filterEnabled)
    , m_filterText(filterText)
{
}

QString ApplicationLoggerSettings::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addBool(QStringLiteral("m_consoleOutput"), m_consoleOutput);
    builder.addBool(QStringLiteral("m_fileOutput"), m_fileOutput);
    builder.addString(QStringLiteral("m_level"), m_level.name());
    builder.addInt64(QStringLiteral("m_maxFileSize"), m_maxFileSize);
    builder.addInt(QStringLiteral("m_maxFileCount"), m_maxFileCount);
    builder.addBool(QStringLiteral("m_filterEnabled"), m_filterEnabled);
    builder.addString(QStringLiteral("m_filterText"), m_filterText);
    return builder.toString();
}
