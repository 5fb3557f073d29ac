/*
 * Connects the public logger interface to the process's one LogEventHandler. Building the object
 * creates and installs that handler if need be and relays its signal. After that the methods pass
 * their calls on and keep no state here; the handler does the locking. Only the crash report name
 * comes straight from LogFiles.
 */
#include "application_logger/impl/application_logger_impl.h"

#include "application_logger/impl/log_event_handler.h"
#include "application_logger/impl/log_files.h"

application_logger_impl::ApplicationLoggerImpl::ApplicationLoggerImpl()
{
    // A queued connection copies its arguments through the meta-type system, so the type must be
    // registered before an event crosses threads.
    qRegisterMetaType<LogEvent>("LogEvent");
    // Re-emitted on the logging thread: receivers in other threads get the
    // event queued, and nothing is posted while nobody listens.
    connect(LogEventHandler::instance(), &LogEventHandler::logEvent, this, &ApplicationLogger::logEvent,
            Qt::DirectConnection);
}

ApplicationLoggerSettings application_logger_impl::ApplicationLoggerImpl::settings()
{
    return LogEventHandler::instance()->settings();
}

void application_logger_impl::ApplicationLoggerImpl::setSettings(const ApplicationLoggerSettings &settings)
{
    LogEventHandler::instance()->setSettings(settings);
}

QString application_logger_impl::ApplicationLoggerImpl::newCrashReportFileName()
{
    // Gives only a name made from the current second: no file is created and the handler's lock is
    // not taken.
    return LogFiles::newCrashReportFileName();
}

void application_logger_impl::ApplicationLoggerImpl::removeCrashReports()
{
    LogEventHandler::instance()->removeCrashReports();
}

QString application_logger_impl::ApplicationLoggerImpl::recentLogText(int maxBytes)
{
    return LogEventHandler::instance()->recentLogText(maxBytes);
}

QFileInfoList application_logger_impl::ApplicationLoggerImpl::logFiles()
{
    return LogEventHandler::instance()->logFiles();
}

QFileInfoList application_logger_impl::ApplicationLoggerImpl::crashReportFiles()
{
    return LogEventHandler::instance()->crashReportFiles();
}

QDir application_logger_impl::ApplicationLoggerImpl::logFolder()
{
    return LogEventHandler::instance()->logFolder();
}

QDir application_logger_impl::ApplicationLoggerImpl::crashReportsFolder()
{
    return LogEventHandler::instance()->crashReportsFolder();
}
