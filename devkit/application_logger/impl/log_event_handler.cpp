/*
 * Receives Qt's log messages and spreads them over the sinks. A message passes the line gate, is
 * written as a crash report if it is one, becomes a LogEvent and reaches deliver, which filters it
 * and then serves console, file, tail and signal in that order under one lock. Settings changes
 * take the same lock, recompile the filter patterns and prune old files. The file is opened on the
 * first event that needs it and replaced once it has grown past its limit.
 */
#include "application_logger/impl/log_event_handler.h"

#include "application_logger/impl/log_files.h"
#include "vudov_core/file_util.h"
#include "vudov_core/log_line_bound.h"
#include "vudov_core/string_util.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <cstring>

namespace {

// Qt passes null for context fields that a build leaves out; they become null strings.
QString fromUtf8OrNull(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Bytes up to the first zero byte.
QByteArray untilZero(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

// Runs as a post routine when the application object is destroyed; later messages go to Qt's own
// default handler.
void restoreDefaultHandler()
{
    qInstallMessageHandler(nullptr);
}

} // namespace

application_logger_impl::LogEventHandler *application_logger_impl::LogEventHandler::instance()
{
    // The handler is installed only after its constructor has finished. A message logged during
    // construction therefore goes to the handler before it and does not re-enter this unfinished
    // static.
    static LogEventHandler *const handler = [] {
        auto *created = new LogEventHandler;
        qInstallMessageHandler(&LogEventHandler::qtMessageHandler);
        qAddPostRoutine(&restoreDefaultHandler);
        return created;
    }();
    return handler;
}

application_logger_impl::LogEventHandler::LogEventHandler()
{
    // Asking for a folder also creates it, so both are attempted before the first message arrives.
    LogFiles::logFolder();
    LogFiles::crashReportsFolder();
    QMutexLocker locker(&m_mutex);
    // applySettings expects the lock to be held. It also prunes, so starting up already removes
    // log files beyond the starting count.
    applySettings(startingSettings());
}

application_logger_impl::LogEventHandler::~LogEventHandler() = default;

ApplicationLoggerSettings application_logger_impl::LogEventHandler::startingSettings()
{
    return ApplicationLoggerSettings(true, true, LogLevel::Debug, 1048576, 10, false, QString());
}

void application_logger_impl::LogEventHandler::qtMessageHandler(QtMsgType type, const QMessageLogContext &context,
                                                                const QString &message)
{
    // Lines a peer provoked past their bound; a crash report always passes.
    const bool isCrashReport = context.category && std::strcmp(context.category, "crash") == 0;
    // The category alone decides here, at any level, while handleMessage writes a report file only
    // for a critical message. A line refused here reaches no sink, not even the tail.
    if (!isCrashReport && !LogGate::admitsLineOnThisThread())
        return;
    instance()->handleMessage(type, context, message);
}

void application_logger_impl::LogEventHandler::handleMessage(QtMsgType type, const QMessageLogContext &context,
                                                             const QString &message)
{
    // Crash reports go first and outside the lock: the logging thread may be
    // dying, and the file must exist whatever the settings let through.
    const bool reportLost = type == QtCriticalMsg && context.category && std::strcmp(context.category, "crash") == 0
                            && LogFiles::writeCrashReport(message).isEmpty();

    // Delivered after the report attempt and whatever its result, so the text of a lost report
    // still goes through the normal sinks if the filter lets it.
    deliver(LogEvent(LogLevel::fromQtMsgType(type), fromUtf8OrNull(context.category), fromUtf8OrNull(context.file),
                     fromUtf8OrNull(context.function), context.line, context.version,
                     LogEvent::unescapedMessage(message), QDateTime::currentMSecsSinceEpoch()));
    if (reportLost) {
        // Handed to deliver directly and not logged through Qt, so it skips the gate and cannot
        // start another crash report. It still has to pass the level and name filter.
        deliver(LogEvent(LogLevel::Critical, QStringLiteral("default"), QStringLiteral(__FILE__),
                         QString::fromUtf8(Q_FUNC_INFO), __LINE__, context.version,
                         QStringLiteral("The crash report could not be written and is lost; its text is in the line "
                                        "before"),
                         QDateTime::currentMSecsSinceEpoch()));
    }
}

void application_logger_impl::LogEventHandler::deliver(const LogEvent &event)
{
    // Held through the emit, so directly connected receivers run under it and other threads that
    // log wait for them. A receiver that logs re-enters here, and its line is written before the
    // outer emit returns.
    QMutexLocker locker(&m_mutex);
    if (!passes(event))
        return;
    if (m_settings.consoleOutput())
        writeToConsole(event);
    if (m_settings.fileOutput())
        writeToFile(event);
    // The tail and the signal get the event even when both outputs are off.
    appendToTail(event);
    emit logEvent(event);
}

bool application_logger_impl::LogEventHandler::passes(const LogEvent &event) const
{
    // Larger values are less severe. An event exactly at the set level passes.
    if (event.level().intValue() > m_settings.level().intValue())
        return false;
    if (!m_settings.filterEnabled())
        return true;
    const QString name = event.shortFunctionName();
    // With the filter on and no patterns, as when the text holds only blank or # lines, nothing
    // passes, critical events included.
    for (const QRegularExpression &pattern : m_patterns) {
        // Anchored at the start only: the pattern "save" also admits "saveFile", but not
        // "autosave".
        if (pattern.match(name, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption).hasMatch())
            return true;
    }
    return false;
}

void application_logger_impl::LogEventHandler::writeToConsole(const LogEvent &event)
{
    // The debugger sink writes nothing here: Linux has no debugger output
    // window, and a tracer that is attached (TracerPid in /proc/self/status)
    // reads the standard streams like everyone else, so testing for one
    // would change nothing.
    const QByteArray line = untilZero(event.formattedLine()) + "\r\n";
    const qint32 level = event.level().intValue();
    if (level <= LogLevel::Warning) {
        // Standard error is not fully buffered, so only standard output needs the explicit flush
        // below to show the line at once.
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    } else {
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    }
}

void application_logger_impl::LogEventHandler::writeToFile(const LogEvent &event)
{
    // Checked before writing, so a file can end up longer than the limit by its last line: at
    // exactly 1048576 bytes with that limit it still takes one more.
    if (m_logFile.isOpen() && m_logFile.size() > m_settings.maxFileSize()) {
        // The next file is named by the current second; within the same
        // second that is this file again, which simply stays open.
        const QString next = LogFiles::logFolder().filePath(LogFiles::newLogFileName());
        if (QFileInfo(next).absoluteFilePath() != QFileInfo(m_logFile.fileName()).absoluteFilePath())
            m_logFile.close();
    }
    // True for the first event and after a rollover. If opening fails, the event misses the file
    // and the next one tries again.
    if (!m_logFile.isOpen()) {
        m_logFile.setFileName(LogFiles::logFolder().filePath(LogFiles::newLogFileName()));
        // Appending: an older file of the same name keeps what it has. Made
        // (or narrowed to) owner only first, since QFile creates it 0666 less
        // the umask.
        if (!FileUtil::makePrivateFile(m_logFile.fileName())
            || !m_logFile.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
            return;
        // Pruned after opening, so that the new file counts: a limit of 10 leaves it and nine
        // older ones.
        LogFiles::pruneLogFiles(m_settings.maxFileCount(), m_logFile.fileName());
    }
    m_logFile.write(event.formattedLine() + "\r\n");
}

void application_logger_impl::LogEventHandler::appendToTail(const LogEvent &event)
{
    const QByteArray line = event.formattedLine();
    m_tail.append(line);
    m_tailBytes += line.size();
    // Whole lines leave from the oldest end. A single line longer than kTailMaxBytes removes
    // itself too and leaves the tail empty.
    while (m_tailBytes > kTailMaxBytes && !m_tail.isEmpty()) {
        m_tailBytes -= m_tail.first().size();
        m_tail.removeFirst();
    }
}

ApplicationLoggerSettings application_logger_impl::LogEventHandler::settings() const
{
    QMutexLocker locker(&m_mutex);
    return m_settings;
}

void application_logger_impl::LogEventHandler::setSettings(const ApplicationLoggerSettings &settings)
{
    QMutexLocker locker(&m_mutex);
    applySettings(settings);
}

// The caller holds m_mutex. An open log file stays open even if file output is now off, and
// writing resumes in it when output is switched on again.
void application_logger_impl::LogEventHandler::applySettings(const ApplicationLoggerSettings &settings)
{
    m_settings = settings;
    m_patterns.clear();
    const QStringList lines = StringUtil::splitLines(settings.filterText());
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        // Checked after trimming, so an indented # also marks a comment.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        m_patterns.append(wildcardExpression(line));
    }
    // A lower count takes effect at once. Null settings have a count of 0, which removes all the
    // listed log files but the open one.
    LogFiles::pruneLogFiles(m_settings.maxFileCount(), m_logFile.isOpen() ? m_logFile.fileName() : QString());
    LogFiles::pruneCrashReports(LogFiles::kKeptCrashReports);
}

void application_logger_impl::LogEventHandler::removeCrashReports()
{
    QMutexLocker locker(&m_mutex);
    LogFiles::pruneCrashReports(0);
}

QString application_logger_impl::LogEventHandler::recentLogText(int maxBytes) const
{
    QMutexLocker locker(&m_mutex);
    if (maxBytes <= 0)
        return QString();
    QByteArray text;
    // Two extra bytes per line cover the CR LF joins. The cap limits only the reservation; the
    // text can still grow past it.
    text.reserve(int(qMin<qint64>(m_tailBytes + 2 * m_tail.size(), kTailMaxBytes * 2)));
    for (int i = 0; i < m_tail.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += m_tail.at(i);
    }
    // Keeps the newest bytes and may cut inside a line: "ab" and "cd" join to six bytes, and a
    // limit of 3 leaves the line feed and "cd".
    if (text.size() > maxBytes)
        text = text.right(maxBytes);
    return QString::fromUtf8(untilZero(text));
}

QFileInfoList application_logger_impl::LogEventHandler::logFiles() const
{
    QMutexLocker locker(&m_mutex);
    return LogFiles::logFiles();
}

QFileInfoList application_logger_impl::LogEventHandler::crashReportFiles() const
{
    QMutexLocker locker(&m_mutex);
    return LogFiles::crashReportFiles();
}

QDir application_logger_impl::LogEventHandler::logFolder() const
{
    QMutexLocker locker(&m_mutex);
    return LogFiles::logFolder();
}

QDir application_logger_impl::LogEventHandler::crashReportsFolder() const
{
    QMutexLocker locker(&m_mutex);
    return LogFiles::crashReportsFolder();
}

// Translates one character at a time, except that a closed bracket set is taken whole. For example
// "get[!ab]?" becomes "get[^ab]." as an expression.
QRegularExpression application_logger_impl::LogEventHandler::wildcardExpression(const QString &pattern)
{
    QString expression;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('*')) {
            expression += QStringLiteral(".*");
        } else if (c == QLatin1Char('?')) {
            expression += QLatin1Char('.');
        } else if (c == QLatin1Char('[')) {
            int end = i + 1;
            if (end < pattern.size() && (pattern.at(end) == QLatin1Char('!') || pattern.at(end) == QLatin1Char('^')))
                ++end;
            // A bracket right after the opening or the negation mark belongs to the set: "[]a]"
            // holds "]" and "a".
            if (end < pattern.size() && pattern.at(end) == QLatin1Char(']'))
                ++end;
            while (end < pattern.size() && pattern.at(end) != QLatin1Char(']'))
                ++end;
            if (end >= pattern.size()) {
                // No closing bracket: a plain character.
                expression += QStringLiteral("\\[");
                // Only the bracket is used up; the characters after it are translated in their
                // turn, so wildcards there still work.
                continue;
            }
            QString set = pattern.mid(i + 1, end - i - 1);
            QString body = QStringLiteral("[");
            int from = 0;
            if (set.startsWith(QLatin1Char('!')) || set.startsWith(QLatin1Char('^'))) {
                body += QLatin1Char('^');
                from = 1;
            }
            for (int k = from; k < set.size(); ++k) {
                const QChar s = set.at(k);
                // Escapes what would have a special meaning inside the set; a caret matters only
                // in first place. The hyphen is left alone, so ranges such as "[a-c]" work.
                if (s == QLatin1Char('\\') || s == QLatin1Char('[') || s == QLatin1Char(']')
                    || (s == QLatin1Char('^') && k == from))
                    body += QLatin1Char('\\');
                body += s;
            }
            body += QLatin1Char(']');
            expression += body;
            // Stops on the closing bracket, which the loop's own increment then passes.
            i = end;
        } else {
            expression += QRegularExpression::escape(QString(c));
        }
    }
    return QRegularExpression(expression);
}
