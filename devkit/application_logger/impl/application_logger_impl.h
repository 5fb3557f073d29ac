/*
 * Declares the logger that ApplicationLogger::global() creates. It holds no data of its own:
 * settings, tail and files belong to the shared handler, and the constructor connects that
 * handler's signal to this object's.
 */
#pragma once

#include "application_logger/application_logger.h"

namespace application_logger_impl {

// Forwards every operation to the process's LogEventHandler.
class ApplicationLoggerImpl : public ApplicationLogger {
    Q_OBJECT

public:
    ApplicationLoggerImpl();

    ApplicationLoggerSettings settings() override;
    void setSettings(const ApplicationLoggerSettings &settings) override;
    QString newCrashReportFileName() override;
    void removeCrashReports() override;
    QString recentLogText(int maxBytes) override;
    QFileInfoList logFiles() override;
    QFileInfoList crashReportFiles() override;
    QDir logFolder() override;
    QDir crashReportsFolder() override;
};

} // namespace application_logger_impl
