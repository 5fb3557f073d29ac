#include "application_logger/application_logger.h"

#include "application_logger/impl/application_logger_impl.h"

ApplicationLogger *ApplicationLogger::global()
{
    // Never deleted: messages may arrive until the very end of the process.
    static ApplicationLogger *const logger = new application_logger_impl::ApplicationLoggerImpl;
    return logger;
}
