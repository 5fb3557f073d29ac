#pragma once

#include "application_logger/log_level.h"

#include <QString>

// What the logger writes and where. The constructor clamps the file limits:
// size to 1 MiB .. 1 GiB, count to 1 .. 1024.
class ApplicationLoggerSettings {
public:
    static constexpr qint64 kMinFileSize = 1048576;
    static constexpr qint64 kMaxFileSize = 1073741824;
    static constexpr int kMinFileCount = 1;
    static constexpr int kMaxFileCount = 1024;

    // A null value: both outputs off, level Critical, zero limits, no filter.
    ApplicationLoggerSettings();
    ApplicationLoggerSettings(bool consoleOutput, bool fileOutput, LogLevel level, qint64 maxFileSize, int maxFileCount,
                              bool filterEnabled, const QString &filterText);

    bool isNull() const { return m_isNull; }
    bool consoleOutput() const { return m_consoleOutput; }
    bool fileOutput() const { return m_fileOutput; }
    LogLevel level() const { return m_level; }
    qint64 maxFileSize() const { return m_maxFileSize; }
    int maxFileCount() const { return m_maxFileCount; }
    bool filterEnabled() const { return m_filterEnabled; }
    QString filterText() const { return m_filterText; }

    QString toString() const;

private:
    bool m_isNull = true;
    bool m_consoleOutput = false;
    bool m_fileOutput = false;
    LogLevel m_level = LogLevel::Critical;
    qint64 m_maxFileSize = 0;
    int m_maxFileCount = 0;
    bool m_filterEnabled = false;
    QString m_filterText;
};
