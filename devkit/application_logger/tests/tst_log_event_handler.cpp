/*
 * Feeds messages to the log handler and checks what reaches its signal, the in-memory tail, the
 * console, the log files and the crash reports. logTo() plays the part of Qt's message dispatch,
 * consoleOff() builds the settings and tailLines() reads back what passed the filters.
 * initTestCase() must come first, since it moves the home folder to a temporary one and sets the
 * names from which LogFiles derives its folders; init() then empties both folders before each
 * test. The tests share m_now through the clock, so one that moves it has to move it back.
 */
#include "application_logger/application_logger.h"
#include "application_logger/impl/log_event_handler.h"
#include "application_logger/impl/log_files.h"
#include "test_support/test_registry.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using application_logger_impl::LogEventHandler;
using application_logger_impl::LogFiles;

namespace {

void logTo(LogEventHandler &handler, QtMsgType type, const char *function, const QString &message,
           const char *category = "default")
{
    // The context keeps bare pointers, so the function and category texts must live until
    // handleMessage() returns. A temporary in the caller's argument does, as it lasts to the end
    // of the full expression.
    const QMessageLogContext context("tcp_socket_worker.cpp", 97, function, category);
    handler.handleMessage(type, context, message);
}

ApplicationLoggerSettings consoleOff(LogLevel level, bool fileOutput = false, int maxFileCount = 10,
                                     bool filterEnabled = false, const QString &filterText = QString())
{
    // Size 0 is raised to the minimum of 1 MiB, the limit that the rotation test counts on; a file
    // count of 0 likewise becomes 1.
    return ApplicationLoggerSettings(false, fileOutput, level, 0, maxFileCount, filterEnabled, filterText);
}

QStringList tailLines(const LogEventHandler &handler)
{
    // Asks for twice the tail's limit, so that nothing is cut off.
    const QString text = handler.recentLogText(int(LogEventHandler::kTailMaxBytes) * 2);
    // Splitting an empty string would give a list with one empty entry; the special case makes "no
    // line" count as 0.
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int fileMode(const QString &path)
{
    struct stat info;
    // -1 cannot be mistaken for a mode, since the mask below leaves only values from 0 to 0777.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

// Creates a file with a chosen modification time. A failed QVERIFY leaves only this helper: the
// test is marked as failed, but its caller carries on.
void touch(const QString &path, const QByteArray &content, const QDateTime &modified)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // The buffer has to be written out before the time is set; a later write would put the
    // modification time back to now.
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Collects what goes to a standard stream while it lives.
class StreamCapture {
public:
    StreamCapture(FILE *stream, int fd)
        : m_stream(stream)
        , m_fd(fd)
    {
        // Text buffered before the capture still belongs to the real stream, so it is flushed
        // before the descriptor changes.
        std::fflush(m_stream);
        // This duplicate is the only way back to the real stream; restore() puts it in place again
        // and closes it.
        m_saved = ::dup(m_fd);
        // A temporary file has no descriptor until it is opened, and the next call needs one.
        m_file.open();
        ::dup2(m_file.handle(), m_fd);
    }
    ~StreamCapture() { restore(); }
    QByteArray text()
    {
        // Ends the capture and flushes what stdio still holds; without it the last lines could be
        // missing from the file.
        restore();
        // The stream's descriptor is a duplicate of the file's and shares its position, which now
        // stands behind the last byte written.
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        // Both text() and the destructor come here, so the second call must do nothing.
        if (m_saved < 0)
            return;
        // Has to precede the switch back, or captured text still in the buffer would go to the
        // real stream.
        std::fflush(m_stream);
        ::dup2(m_saved, m_fd);
        ::close(m_saved);
        m_saved = -1;
    }
    FILE *m_stream;
    int m_fd;
    int m_saved = -1;
    QTemporaryFile m_file;
};

} // namespace

class LogEventHandlerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set before a folder is resolved, so that logs and reports of these tests land in the
        // temporary home and not in the user's own.
        qputenv("HOME", m_home.path().toLocal8Bit());
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("TolvarTest"));
        QCoreApplication::setApplicationName(QStringLiteral("logger_test"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3.4"));
        m_now = QDateTime(QDate(2026, 12, 20), QTime(1, 24, 30), Qt::UTC);
        // The lambda reads m_now at each call, so assigning m_now is enough to move the clock.
        LogFiles::setClockForTesting([this] { return m_now; });
    }
    void init()
    {
        // Asking for the folder creates it if needed, then it goes with its content; the next
        // logFolder() call makes it anew, empty.
        QDir(LogFiles::logFolder()).removeRecursively();
        QDir(LogFiles::crashReportsFolder()).removeRecursively();
    }
    // The clock refers to this object and must be taken out before the object is destroyed.
    void cleanupTestCase() { LogFiles::setClockForTesting(nullptr); }

    void foldersAndNames()
    {
        // Qt's test mode puts the data folder under ".qttest" in the home folder, followed by the
        // organization and application names.
        const QString base = m_home.path() + QStringLiteral("/.qttest/share/TolvarTest/logger_test");
        QCOMPARE(LogFiles::logFolder().path(), base + QStringLiteral("/log"));
        QCOMPARE(LogFiles::crashReportsFolder().path(), base + QStringLiteral("/Crash Reports"));
        QVERIFY(LogFiles::logFolder().exists());
        QCOMPARE(LogFiles::newLogFileName(), QStringLiteral("20-12-2026-01-24-30_log.txt"));
        QCOMPARE(LogFiles::newCrashReportFileName(), QStringLiteral("crash-20-12-2026-01-24-30.log"));
    }

    void levelFilter_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("expected");
        // A level lets itself and all more severe ones through: Info is 3, so the messages with
        // numbers 1 to 3 pass and Debug, 4, does not.
        QTest::newRow("info") << int(LogLevel::Info) << QStringList {"info", "warning", "critical"};
        QTest::newRow("debug") << int(LogLevel::Debug) << QStringList {"debug", "info", "warning", "critical"};
        QTest::newRow("critical") << int(LogLevel::Critical) << QStringList {"critical"};
    }
    void levelFilter()
    {
        QFETCH(int, level);
        QFETCH(QStringList, expected);
        LogEventHandler handler;
        handler.setSettings(consoleOff(LogLevel(level)));
        QSignalSpy spy(&handler, &LogEventHandler::logEvent);
        logTo(handler, QtDebugMsg, "void A::f()", QStringLiteral("debug"));
        logTo(handler, QtInfoMsg, "void A::f()", QStringLiteral("info"));
        logTo(handler, QtWarningMsg, "void A::f()", QStringLiteral("warning"));
        logTo(handler, QtCriticalMsg, "void A::f()", QStringLiteral("critical"));
        QStringList signalled;
        for (const QList<QVariant> &arguments : spy)
            signalled << arguments.first().value<LogEvent>().message();
        // The signal and the tail are compared with the same list, since one filter decision must
        // govern both.
        QCOMPARE(signalled, expected);
        const QStringList lines = tailLines(handler);
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY(lines.at(i).endsWith(QStringLiteral(" A::f:97 - ") + expected.at(i)));
    }

    void functionFilter_data()
    {
        QTest::addColumn<QString>("filterText");
        QTest::addColumn<QString>("function");
        QTest::addColumn<bool>("passes");
        // Two patterns remain of these four lines, "Tcp*" and "Engine*": the comment and the blank
        // line are dropped, the blanks around a pattern are trimmed, and CR LF and LF both end a
        // line.
        const QString fourLines = QStringLiteral("# network and engine only\r\n\n  Tcp*  \nEngine*");
        QTest::newRow("pattern with blanks") << fourLines << "void TcpSocketWorker::onSocketReadyRead()" << true;
        // The match is made against the short name "EngineImpl::start", so the namespace in front
        // does not stand in the way.
        QTest::newRow("second pattern") << fourLines << "void engine_impl::EngineImpl::start()" << true;
        QTest::newRow("neither") << fourLines << "void storage_impl::StorageImpl::open()" << false;
        // A pattern has to match from the start of the name; "Engine" inside "UserEngine" does not
        // count.
        QTest::newRow("engine later in the name") << fourLines << "void UserEngine::findUser()" << false;
        // An enabled filter without a pattern lets nothing through, as opposed to a filter that is
        // switched off.
        QTest::newRow("only comments") << "# a\n#b"
                                       << "void TcpSocketWorker::onSocketReadyRead()" << false;
        QTest::newRow("prefix need not reach the end") << "Tcp"
                                                       << "void TcpSocketWorker::start()" << true;
        QTest::newRow("case-sensitive") << "tcp*"
                                        << "void TcpSocketWorker::start()" << false;
        QTest::newRow("question mark") << "T?pSocket*::start"
                                       << "void TcpSocketWorker::start()" << true;
        QTest::newRow("bracket set") << "[ST]cp*"
                                     << "void TcpSocketWorker::start()" << true;
        QTest::newRow("negated set") << "[!T]cp*"
                                     << "void TcpSocketWorker::start()" << false;
        QTest::newRow("method part") << "*::start"
                                     << "void TcpSocketWorker::start()" << true;
        QTest::newRow("dots are literal") << "A.f"
                                          << "void A::f()" << false;
    }
    void functionFilter()
    {
        QFETCH(QString, filterText);
        QFETCH(QString, function);
        QFETCH(bool, passes);
        LogEventHandler handler;
        handler.setSettings(consoleOff(LogLevel::Debug, false, 10, true, filterText));
        // A warning passes the Debug level in any case, which leaves the function filter as the
        // only thing that can stop it.
        logTo(handler, QtWarningMsg, function.toUtf8().constData(), QStringLiteral("m"));
        QCOMPARE(tailLines(handler).size(), passes ? 1 : 0);
    }

    void tailIsBounded()
    {
        LogEventHandler handler;
        handler.setSettings(consoleOff(LogLevel::Debug));
        QCOMPARE(handler.recentLogText(100), QString());
        // The digit put before each chunk tells the lines apart. Twelve calls give 0 to 9, then 0
        // and 1 again, so with the two oldest lines gone the first one left starts with 2.
        const QString chunk(100000, QLatin1Char('x'));
        for (int i = 0; i < 12; ++i)
            logTo(handler, QtInfoMsg, "void A::f()", QString::number(i % 10) + chunk);
        const QStringList lines = tailLines(handler);
        // Each line is about 100 kB: ten fit in 1 MiB, the two oldest went.
        QCOMPARE(lines.size(), 10);
        QVERIFY(lines.first().contains(QStringLiteral(" - 2xxx")));
        QCOMPARE(handler.recentLogText(0), QString());
        QCOMPARE(handler.recentLogText(-1), QString());
        // The limit may fall inside a line: the last five characters come back without the line's
        // beginning.
        QCOMPARE(handler.recentLogText(5), QStringLiteral("xxxxx"));

        // A line longer than the whole 1 MiB tail is not kept, not even in part, and the older
        // lines go too, which leaves the tail empty.
        logTo(handler, QtInfoMsg, "void A::f()", QString(1100000, QLatin1Char('y')));
        QCOMPARE(handler.recentLogText(100), QString());

        logTo(handler, QtInfoMsg, "void A::f()", QStringLiteral("one"));
        logTo(handler, QtInfoMsg, "void A::f()", QStringLiteral("two"));
        const QString all = handler.recentLogText(1000);
        // CR LF stands between lines and not after the last, so two lines hold one.
        QCOMPARE(all.count(QStringLiteral("\r\n")), 1);
        // The second line starts with a time the test cannot know, so that line is taken from the
        // text itself to check what stands directly before it.
        QVERIFY(all.endsWith(QStringLiteral(" - one\r\n") + all.section(QStringLiteral("\r\n"), 1)));
        QVERIFY(all.endsWith(QStringLiteral(" - two")));
    }

    void consoleSplitsByLevel()
    {
        LogEventHandler handler;
        handler.setSettings(ApplicationLoggerSettings(true, false, LogLevel::Debug, 0, 1, false, QString()));
        // Both captures start after the handler is set up and hold just the four messages below:
        // Debug and Info belong to stdout, Warning and Critical to stderr.
        StreamCapture out(stdout, STDOUT_FILENO);
        StreamCapture err(stderr, STDERR_FILENO);
        logTo(handler, QtDebugMsg, "void A::f()", QStringLiteral("to out 1"));
        logTo(handler, QtWarningMsg, "void A::f()", QStringLiteral("to err 1"));
        logTo(handler, QtInfoMsg, "void A::f()", QStringLiteral("to out 2"));
        logTo(handler, QtCriticalMsg, "void A::f()", QStringLiteral("to err [pre]2[/pre]"));
        // Reading the texts ends both captures before the first comparison, so a failure report is
        // printed to the real streams.
        const QByteArray errText = err.text();
        const QByteArray outText = out.text();
        QCOMPARE(outText.count("\r\n"), 2);
        QVERIFY(outText.contains(" DEBUG A::f:97 - to out 1\r\n"));
        QVERIFY(outText.contains(" INFO A::f:97 - to out 2\r\n"));
        QCOMPARE(errText.count("\r\n"), 2);
        QVERIFY(errText.contains(" WARNING A::f:97 - to err 1\r\n"));
        QVERIFY(errText.contains(" CRITICAL A::f:97 - to err 2\r\n"));
    }

    void fileOutputAppendsAndRotates()
    {
        // A file of the same name from an earlier run keeps its content.
        const QString firstPath = LogFiles::logFolder().filePath(QStringLiteral("20-12-2026-01-24-30_log.txt"));
        // The name is the one the handler will choose at the clock's present time, so it has to
        // append to this file.
        touch(firstPath, "older run\r\n", QDateTime::currentDateTimeUtc());

        LogEventHandler handler;
        handler.setSettings(consoleOff(LogLevel::Debug, true));
        // Three lines of 300,000 characters stay under the limit of 1,048,576 bytes; the fourth
        // brings the file to about 1.2 million.
        const QString chunk(300000, QLatin1Char('z'));
        for (int i = 1; i <= 4; ++i)
            logTo(handler, QtInfoMsg, "void A::f()", QString::number(i) + chunk);
        // The fourth line took the file past 1 MiB and is still in it; in the
        // same second the next line goes there too.
        logTo(handler, QtInfoMsg, "void A::f()", QStringLiteral("same second"));
        // File names have a resolution of one second, so only now can the next file get a name of
        // its own, ending in 31.
        m_now = m_now.addSecs(1);
        logTo(handler, QtInfoMsg, "void A::f()", QStringLiteral("next second"));
        logTo(handler, QtInfoMsg, "void A::f()", QStringLiteral("and again"));
        // Put back before the checks: a failed one leaves the test at once, and later tests would
        // then run with the clock one second ahead.
        m_now = m_now.addSecs(-1);

        const QByteArray first = readAll(firstPath);
        QVERIFY(first.startsWith("older run\r\n"));
        // One line of the earlier run, four long ones and the one from the same second.
        QCOMPARE(first.count("\r\n"), 6);
        QVERIFY(first.contains(" - 4zzz"));
        QVERIFY(first.endsWith(" INFO A::f:97 - same second\r\n"));
        const QByteArray second =
            readAll(LogFiles::logFolder().filePath(QStringLiteral("20-12-2026-01-24-31_log.txt")));
        QVERIFY(second.contains(" - next second\r\n"));
        QVERIFY(second.endsWith(" - and again\r\n"));
        QCOMPARE(second.count("\r\n"), 2);
        QCOMPARE(handler.logFiles().size(), 2);
        // Private: the file of the earlier run is narrowed, the new one made so.
        QCOMPARE(fileMode(LogFiles::logFolder().path()), 0700);
        for (const QFileInfo &file : handler.logFiles())
            QCOMPARE(fileMode(file.absoluteFilePath()), 0600);

        // Switching file output off leaves the file unwritten.
        handler.setSettings(consoleOff(LogLevel::Debug, false));
        logTo(handler, QtInfoMsg, "void A::f()", QStringLiteral("not in a file"));
        QVERIFY(!readAll(firstPath).contains("not in a file"));
    }

    void pruning()
    {
        // Times in the past, one second apart, give the files a definite age whatever order they
        // are created in.
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
        const QDir logs = LogFiles::logFolder();
        const QDir crashes = LogFiles::crashReportsFolder();
        for (int i = 0; i < 4; ++i)
            touch(logs.filePath(QStringLiteral("0%1-01-2026-00-00-00_log.txt").arg(i)), "x", base.addSecs(i));
        // Does not have the name of a log file, so it must be neither counted nor deleted.
        touch(logs.filePath(QStringLiteral("notes.txt")), "keep", base);
        for (int i = 0; i < 13; ++i)
            touch(crashes.filePath(QStringLiteral("crash-%1.log").arg(i, 2, 10, QLatin1Char('0'))), "x",
                  base.addSecs(i));
        touch(crashes.filePath(QStringLiteral("readme.txt")), "keep", base);

        LogEventHandler handler;
        // The starting settings keep 10 log files and 10 reports.
        QCOMPARE(handler.logFiles().size(), 4);
        // Creating the handler has already pruned: of 13 reports, numbers 00 to 02 were the oldest
        // and are gone, which makes 03 the first.
        QCOMPARE(handler.crashReportFiles().size(), 10);
        QCOMPARE(handler.crashReportFiles().first().fileName(), QStringLiteral("crash-03.log"));

        // The server's settings: one file, file output off.
        handler.setSettings(consoleOff(LogLevel::Debug, false, 0));
        // The count 0 was raised to 1, so the newest file stays, the one made with i = 3.
        const QFileInfoList left = handler.logFiles();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().fileName(), QStringLiteral("03-01-2026-00-00-00_log.txt"));
        QVERIFY(logs.exists(QStringLiteral("notes.txt")));

        touch(crashes.filePath(QStringLiteral("foreign.log")), "not ours", base);
        handler.removeCrashReports();
        QVERIFY(handler.crashReportFiles().isEmpty());
        QVERIFY(crashes.exists(QStringLiteral("readme.txt")));
    }

    // A file of an earlier run dated later than now (the clock stepped back)
    // must not make the handler delete the file it has just opened.
    void pruningKeepsTheOpenFile()
    {
        const QDir logs = LogFiles::logFolder();
        const QString later = logs.filePath(QStringLiteral("01-01-2030-00-00-00_log.txt"));
        // Both the name and the modification time make this file look newer than the one about to
        // be opened; pruning by age alone would keep it and delete the open one.
        touch(later, "from the future", QDateTime::currentDateTimeUtc().addSecs(3600));

        LogEventHandler handler;
        handler.setSettings(consoleOff(LogLevel::Debug, true, 1));
        logTo(handler, QtInfoMsg, "void A::f()", QStringLiteral("kept line"));
        const QFileInfoList files = handler.logFiles();
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first().fileName() != QFileInfo(later).fileName());
        QVERIFY(readAll(files.first().absoluteFilePath()).contains(" - kept line\r\n"));

        // A settings change prunes again and still spares it.
        handler.setSettings(consoleOff(LogLevel::Debug, true, 1, true));
        QCOMPARE(handler.logFiles().size(), 1);
        QCOMPARE(handler.logFiles().first().fileName(), files.first().fileName());
    }

    void crashMessageWritesReport()
    {
        LogEventHandler handler;
        // Nothing passes these settings, the report is written anyway.
        handler.setSettings(
            ApplicationLoggerSettings(false, false, LogLevel::Fatal, 0, 1, true, QStringLiteral("# none")));
        // The line feeds and quotes in this text serve the last check, that the report's body is
        // copied unchanged.
        const QString report = QStringLiteral("Unable to continue because of a hardware or system error:\n\n\"x\"");
        // Four messages, but two reports: the type must be critical and the category exactly
        // "crash", which the warning and "crash.other" do not meet.
        logTo(handler, QtCriticalMsg, "void CoreCrashReporter::onCrashReport(const QString&)", report, "crash");
        logTo(handler, QtCriticalMsg, "void CoreCrashReporter::onCrashReport(const QString&)", report, "crash");
        logTo(handler, QtWarningMsg, "void A::f()", report, "crash");
        logTo(handler, QtCriticalMsg, "void A::f()", report, "crash.other");
        // Writing a report does not bypass the filters for the log itself, so the tail stays
        // empty.
        QCOMPARE(handler.recentLogText(1000), QString());

        const QFileInfoList files = handler.crashReportFiles();
        QStringList names;
        for (const QFileInfo &info : files)
            names << info.fileName();
        // Both reports may carry the same modification time, so the order by age is not reliable
        // here. Sorted by name, "-2.log" comes before ".log", as "-" precedes "." in the character
        // table.
        names.sort();
        QCOMPARE(names, (QStringList {"crash-20-12-2026-01-24-30-2.log", "crash-20-12-2026-01-24-30.log"}));
        // Stack frames and the log's tail are for the owner only.
        QCOMPARE(fileMode(LogFiles::crashReportsFolder().path()), 0700);
        for (const QFileInfo &info : files)
            QCOMPARE(fileMode(info.absoluteFilePath()), 0600);

        // Either report will do, since both were made from the same text at the same clock time.
        const QByteArray content = readAll(files.first().absoluteFilePath());
        // Splitting at LF leaves the CR at the end of each header line, hence the "\r" in the
        // expected values.
        const QList<QByteArray> lines = content.split('\n');
        QCOMPARE(lines.at(0), QByteArray("Please, send this crash report to application manufacturer.\r"));
        QCOMPARE(lines.at(1), QByteArray("\r"));
        QVERIFY(lines.at(2).startsWith("Timestamp: Sun Dec 20 01:24:30 2026"));
        QVERIFY(lines.at(2).endsWith(" GMT\r"));
        QCOMPARE(lines.at(3), QByteArray("Application: logger_test\r"));
        QCOMPARE(lines.at(4), QByteArray("Version: 1.2.3.4\r"));
        QCOMPARE(lines.at(5), "Platform: " + QSysInfo::prettyProductName().toUtf8() + "\r");
        QCOMPARE(lines.at(6), QByteArray("\r"));
        // A blank line ends the header; the text after it keeps its bare LFs and is not converted
        // to CR LF.
        QVERIFY(content.endsWith("\r\n\r\n" + report.toUtf8()));
    }

    // A full disk, played by a file size limit of 0 in a child process: no
    // empty report is left to take a kept slot, no path is returned, and the
    // log says that the report is lost.
    void crashReportThatCannotBeWrittenIsReportedLost()
    {
        // The size limit and the ignored signal apply to the child alone, so the tests that follow
        // can still write files.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // By default this signal kills a process that exceeds its file size limit; ignored, it
            // lets the write fail with an error that the code can handle.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit {};
            getrlimit(RLIMIT_FSIZE, &limit);
            // Creating an empty file still works at a limit of 0, but no byte can be written,
            // which is just the case in which an empty report could be left behind.
            limit.rlim_cur = 0;
            setrlimit(RLIMIT_FSIZE, &limit);
            // A check macro would record its failure in the child only, so each failed condition
            // sets one bit and the sum travels in the exit status.
            int failures = 0;
            if (!LogFiles::writeCrashReport(QStringLiteral("report text")).isEmpty())
                failures |= 1;
            if (!LogFiles::crashReportFiles().isEmpty())
                failures |= 2;
            LogEventHandler handler;
            // With file output off the handler needs only memory for its lines, so the limit does
            // not keep the two expected ones from the tail.
            handler.setSettings(consoleOff(LogLevel::Debug));
            logTo(handler, QtCriticalMsg, "void CoreCrashReporter::onCrashReport(const QString&)",
                  QStringLiteral("report text"), "crash");
            const QStringList lines = tailLines(handler);
            if (lines.size() != 2 || !lines.first().endsWith(QStringLiteral(" - report text"))
                || !lines.last().contains(QStringLiteral("CRITICAL"))
                || !lines.last().endsWith(QStringLiteral(" - The crash report could not be written and is lost; "
                                                         "its text is in the line before")))
                failures |= 4;
            if (!LogFiles::crashReportFiles().isEmpty())
                failures |= 8;
            // Leaves without exit handlers or static destructors and without flushing stdio
            // buffers copied from the parent, whose content would otherwise appear twice.
            _exit(failures);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // The exit status has a meaning only if the child ended by itself and not by a signal.
        QVERIFY(WIFEXITED(status));
        // 1: a path returned, 2 and 8: a report file left, 4: no lost line.
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void fallbackFolderWhenAppDataCannotBeCreated()
    {
        QTemporaryDir otherHome;
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", otherHome.path().toLocal8Bit());
        // A plain file where the data folder's parent should be.
        touch(otherHome.filePath(QStringLiteral(".qttest")), "blocker", QDateTime::currentDateTimeUtc());
        // Lies beside the dedicated folder, not in it, and shows that pruning there leaves the
        // home folder's own files alone.
        touch(otherHome.filePath(QStringLiteral("someone-else.log")), "keep", QDateTime::currentDateTimeUtc());
        // The dedicated folder is hidden and takes its name from the application's; logs and
        // reports share it.
        const QString fallback = otherHome.filePath(QStringLiteral(".logger_test"));
        const QString logFolder = LogFiles::logFolder().path();
        const QString crashFolder = LogFiles::crashReportsFolder().path();
        const QString written = LogFiles::writeCrashReport(QStringLiteral("text"));
        LogFiles::pruneCrashReports(0);
        // All calls that depend on the changed home are done by now. It is restored before the
        // first check, since a failed one would leave HOME pointing to a folder that is removed
        // with otherHome.
        qputenv("HOME", savedHome);
        QCOMPARE(logFolder, fallback);
        QCOMPARE(crashFolder, fallback);
        QCOMPARE(QFileInfo(written).path(), fallback);
        // The path was returned before pruning with a count of 0 deleted the report.
        QVERIFY(!QFile::exists(written));
        QVERIFY(QFile::exists(otherHome.filePath(QStringLiteral("someone-else.log"))));
    }

    void globalLoggerTakesQtMessages()
    {
        ApplicationLogger *logger = ApplicationLogger::global();
        QCOMPARE(ApplicationLogger::global(), logger);
        logger->setSettings(consoleOff(LogLevel::Debug));
        QCOMPARE(logger->settings().maxFileCount(), 10);
        QVERIFY(!logger->settings().consoleOutput());
        QSignalSpy spy(logger, &ApplicationLogger::logEvent);
        // Qt's debug stream writes the QString in quotes and its line feed as a backslash and n;
        // the logger turns that back into a line break, which comes out as CR LF.
        qInfo() << "from the test" << QStringLiteral("a\nb");
        // Sender and spy are in the same thread, so the signal has arrived when the statement ends
        // and no event loop is needed.
        QCOMPARE(spy.size(), 1);
        const LogEvent event = spy.first().first().value<LogEvent>();
        QCOMPARE(event.message(), QStringLiteral("from the test \"a\r\nb\""));
        // Qt fills in function and file in debug builds, or in release builds when
        // QT_MESSAGELOGCONTEXT is defined; these checks depend on it.
        QCOMPARE(event.shortFunctionName(), QStringLiteral("LogEventHandlerTest::globalLoggerTakesQtMessages"));
        QCOMPARE(event.category(), QStringLiteral("default"));
        QVERIFY(event.file().endsWith(QStringLiteral("tst_log_event_handler.cpp")));
        QVERIFY(logger->recentLogText(1000).endsWith(QStringLiteral(" - from the test \"a\r\nb\"")));

        // From another thread the event arrives queued, in this thread.
        QThread *receiverThread = nullptr;
        QString message;
        // Belongs to the test's thread and so decides where the lambda runs. Declared after the
        // variables the lambda refers to, it is destroyed first and takes the connection with it.
        QObject receiver;
        connect(logger, &ApplicationLogger::logEvent, &receiver, [&](const LogEvent &e) {
            receiverThread = QThread::currentThread();
            message = e.message();
        });
        std::unique_ptr<QThread> thread(QThread::create([] { qWarning() << "from a worker"; }));
        thread->start();
        // Waiting blocks this thread without running its event loop, so a queued event is still
        // pending afterwards.
        QVERIFY(thread->wait(10000));
        // Runs the event loop until the queued event is delivered or the time limit is reached; a
        // plain comparison would come too early.
        QTRY_COMPARE(message, QStringLiteral("from a worker"));
        QCOMPARE(receiverThread, QThread::currentThread());
        // The global logger outlives this test, so it gets its starting settings back for whatever
        // logs next.
        logger->setSettings(LogEventHandler::startingSettings());
    }

private:
    QTemporaryDir m_home;
    QDateTime m_now;
};

TOLVAR_TEST_CLASS(LogEventHandlerTest)
#include "tst_log_event_handler.moc"
