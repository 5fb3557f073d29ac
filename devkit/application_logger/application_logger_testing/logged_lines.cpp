/*
 * Captures the logger's output while an object lives. The constructor redirects the data folder,
 * swaps the settings and connects to logEvent; the slot splits events into m_lines, which the two
 * searches scan.
 */
#include "application_logger_testing/logged_lines.h"

#include "application_logger/application_logger.h"

#include <QFile>

LoggedLines::LoggedLines()
    : m_previousDataHome(qgetenv("XDG_DATA_HOME"))
{
    // Must come before setSettings, which prunes log files, here down to one, in whatever data
    // folder is current.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome.path()));
    ApplicationLogger *logger = ApplicationLogger::global();
    m_previousSettings = logger->settings();
    logger->setSettings(ApplicationLoggerSettings(true, false, LogLevel::Debug, ApplicationLoggerSettings::kMinFileSize,
                                                  ApplicationLoggerSettings::kMinFileCount, false, QString()));
    QObject::connect(logger, &ApplicationLogger::logEvent, &m_context, [this](const LogEvent &event) {
        QByteArray line = event.formattedLine();
        // Pairs go first, or one CR LF would turn into two breaks and add an empty line.
        line.replace("\r\n", "\n");
        line.replace('\r', '\n');
        m_lines += line.split('\n');
    });
}

LoggedLines::~LoggedLines()
{
    // Done while the variable still names the temporary folder, since this call prunes too.
    ApplicationLogger::global()->setSettings(m_previousSettings);
    qputenv("XDG_DATA_HOME", m_previousDataHome);
}

QList<QByteArray> LoggedLines::containing(const QByteArray &text) const
{
    QList<QByteArray> found;
    for (const QByteArray &line : m_lines) {
        if (line.contains(text))
            found << line;
    }
    return found;
}

bool LoggedLines::anyStartsWith(const QByteArray &text) const
{
    for (const QByteArray &line : m_lines) {
        if (line.startsWith(text))
            return true;
    }
    return false;
}
