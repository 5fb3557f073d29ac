/*
 * Tests two start-up features: a single running instance for each guard name, and the Linux
 * autostart entry. The instance tests start a separate probe program and follow it through its
 * output, so that primaries, later starts and fatal errors happen in real processes. The autostart
 * tests call the startup manager in this process and read the written Exec line back with a small
 * parser. initTestCase has to come first, because it points the runtime and config folders into
 * one temporary home that the tests share.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/startup_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <memory>

namespace {

// The macro has to expand to a string literal, since QStringLiteral accepts nothing else; the
// build supplies the path.
const QString ProbePath = QStringLiteral(VUDOV_CORE_PROBE_PATH);

// The reverse of the Desktop Entry rules, as a desktop session reads Exec:
// first the string escapes, then the quoting; "%%" is a literal "%".
QStringList readExec(const QString &value)
{
    // The two passes must stay apart and in this order. Four backslashes in the file become two
    // after the first pass and one after the second, which is the single backslash of the real
    // path.
    QString unescaped;
    for (int i = 0; i < value.size(); ++i) {
        // The length check keeps a lone backslash at the very end as itself instead of reading
        // past the string.
        if (value.at(i) == QLatin1Char('\\') && i + 1 < value.size()) {
            unescaped += value.at(++i);
        } else if (value.at(i) == QLatin1Char('%') && i + 1 < value.size() && value.at(i + 1) == QLatin1Char('%')) {
            unescaped += QLatin1Char('%');
            ++i;
        } else {
            unescaped += value.at(i);
        }
    }
    QStringList words;
    QString word;
    bool quoted = false;
    for (int i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped.at(i);
        // A backslash escapes only inside quotes here; outside them it is an ordinary character.
        if (quoted && c == QLatin1Char('\\') && i + 1 < unescaped.size()) {
            word += unescaped.at(++i);
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char(' ') && !quoted) {
            words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no space after it, so it is added here. An empty value therefore gives one
    // empty word, not an empty list.
    words << word;
    return words;
}

} // namespace

class SingleInstanceAndAutostartTest : public QObject {
    Q_OBJECT

private:
    // Holds both the runtime and the config folder, and is deleted with its contents when the test
    // object goes.
    QTemporaryDir m_home;
    // Empty until initTestCase fills it, so no probe may be started before that.
    QString m_runtime;

    // Starts the probe without waiting for it. The caller owns the process, and since QProcess
    // ends a running child when it is destroyed, a check that fails and returns early leaves no
    // probe behind.
    std::unique_ptr<QProcess> startProbe(const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A private runtime folder keeps the probes apart from whatever runs in the real desktop
        // session.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        process->setProcessEnvironment(environment);
        process->start(ProbePath, arguments);
        return process;
    }

    // Collects output until the line and its newline have arrived, so "activated 1" is not
    // mistaken for the start of "activated 10". The ten seconds count for each read, not for the
    // whole wait. Text that arrives together with the wanted line is dropped on return, so callers
    // wait for one line before they trigger the next.
    static bool waitForLine(QProcess *process, const QByteArray &line)
    {
        QByteArray seen;
        while (!seen.contains(line + '\n')) {
            if (!process->waitForReadyRead(10000))
                return false;
            seen += process->readAllStandardOutput();
        }
        return true;
    }

    // Returns what the later start printed, or a text with its error output if it hung or failed.
    // Callers compare the result with "secondary", so a failure shows its cause in the test
    // report.
    QByteArray runSecondary(const QString &name)
    {
        auto second = startProbe({"guard", name, "1"});
        if (!second->waitForFinished(10000) || second->exitCode() != 0)
            return "did not end cleanly: " + second->readAllStandardError();
        return second->readAllStandardOutput().trimmed();
    }

private slots:
    void initTestCase()
    {
        m_runtime = m_home.path() + QStringLiteral("/runtime");
        QVERIFY(QDir().mkpath(m_runtime));
        // Qt expects the runtime folder to be accessible to its owner only, hence mode 0700.
        QVERIFY(QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Set in this process because StartupManager runs here; the probes get it too, as
        // startProbe copies the current environment.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/config")));
    }

    // The primary is given the count 3 and must end by itself with code 0 after the third
    // handover. Each activation is awaited before the next start, which ties every secondary to
    // its own number.
    void laterStartsHandOverToThePrimary()
    {
        auto primary = startProbe({"guard", "Guard Test", "3"});
        QVERIFY(waitForLine(primary.get(), "primary"));
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(runSecondary(QStringLiteral("Guard Test")), QByteArray("secondary"));
            QVERIFY(waitForLine(primary.get(), "activated " + QByteArray::number(i)));
        }
        QVERIFY(primary->waitForFinished(10000));
        QCOMPARE(primary->exitCode(), 0);
    }

    void theNextStartAfterThePrimaryIsPrimary_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("primary exited") << false;
        QTest::newRow("primary killed") << true;
    }

    void theNextStartAfterThePrimaryIsPrimary()
    {
        QFETCH(bool, killed);
        auto primary = startProbe({"guard", "Guard Restart", "1"});
        QVERIFY(waitForLine(primary.get(), "primary"));
        // A killed primary gets no chance to tidy up, so this row checks that its leftovers do not
        // block the next start. In the other row one secondary supplies the single activation the
        // primary was started with, and it exits on its own.
        if (killed) {
            primary->kill();
        } else {
            QCOMPARE(runSecondary(QStringLiteral("Guard Restart")), QByteArray("secondary"));
        }
        QVERIFY(primary->waitForFinished(10000));
        auto next = startProbe({"guard", "Guard Restart", "1"});
        QVERIFY(waitForLine(next.get(), "primary"));
        next->kill();
        next->waitForFinished();
    }

    // One name is the beginning of the other, so a guard that compared only a prefix would make
    // the second program a secondary.
    void twoProgramsRunSideBySide()
    {
        auto first = startProbe({"guard", "Guard A", "1"});
        auto second = startProbe({"guard", "Guard A Debug", "1"});
        QVERIFY(waitForLine(first.get(), "primary"));
        QVERIFY(waitForLine(second.get(), "primary"));
        for (QProcess *process : {first.get(), second.get()}) {
            process->kill();
            process->waitForFinished();
        }
    }

    // These cases need a child process because the fatal ones abort, which would take the test
    // program down with them.
    void guardChildProcesses_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("fatal");
        QTest::newRow("global twice") << "guard-twice"
                                      << "same" << false;
        QTest::newRow("no application") << "guard-no-app"
                                        << "QCoreApplication::instance() cannot be nullptr" << true;
        QTest::newRow("other thread") << "guard-other-thread"
                                      << "SingleInstanceAppGuard must be constructed in main thread" << true;
    }

    void guardChildProcesses()
    {
        QFETCH(QString, mode);
        QFETCH(QString, expected);
        QFETCH(bool, fatal);
        auto probe = startProbe({mode});
        QVERIFY(probe->waitForFinished(10000));
        // Both channels are joined, so the expected text is found whether the probe printed it or
        // a message handler wrote it to standard error.
        const QString output = QString::fromLocal8Bit(probe->readAllStandardOutput() + probe->readAllStandardError());
        QVERIFY2(output.contains(expected), qPrintable(output));
        QCOMPARE(probe->exitStatus(), fatal ? QProcess::CrashExit : QProcess::NormalExit);
    }

    // The switch counts only as a whole argument in exactly this spelling, at any position.
    void autostartSwitch_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("exact") << QStringList {"--autostart"} << QByteArray("true");
        QTest::newRow("among others") << QStringList {"-x", "--autostart", "y"} << QByteArray("true");
        QTest::newRow("capital A") << QStringList {"--Autostart"} << QByteArray("false");
        QTest::newRow("with a value") << QStringList {"--autostart=1"} << QByteArray("false");
        QTest::newRow("none") << QStringList() << QByteArray("false");
    }

    void autostartSwitch()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, expected);
        auto probe = startProbe(QStringList {"autostart"} + arguments);
        QVERIFY(probe->waitForFinished(10000));
        QCOMPARE(probe->readAllStandardOutput().trimmed(), expected);
    }

    void autostartEntryCanBeEnabledAndDisabled()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Tolvar Server GUI"));
        const QString path = StartupManagerLinuxImpl::entryPath();
        QCOMPARE(path, m_home.path() + QStringLiteral("/config/autostart/tolvar-server-gui.desktop"));
        StartupManager::setEnabled(true);
        // Enabling twice must still leave exactly one file in the folder.
        StartupManager::setEnabled(true);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
                 QStringList {"tolvar-server-gui.desktop"});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\nName=Tolvar Server GUI\nExec=")),
                 qPrintable(text));
        // Takes everything after the first "Exec=", so the comparison also proves that no further
        // key follows that line.
        const QString exec = text.section(QStringLiteral("Exec="), 1).trimmed();
        QCOMPARE(readExec(exec), (QStringList {QCoreApplication::applicationFilePath(), "--autostart"}));

        test_support::LogCapture log;
        StartupManager::setEnabled(false);
        QVERIFY(!QFile::exists(path));
        // Disabling when the entry is already gone is a normal case: neither call may log anything
        // above debug level.
        StartupManager::setEnabled(false);
        for (const test_support::CapturedLog &record : log.records())
            QCOMPARE(record.type, QtDebugMsg);
    }

    void execLineReadsBackAsThePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("space") << QStringLiteral("/opt/Tolvar Server/tolvar_server_gui");
        QTest::newRow("percent") << QStringLiteral("/opt/100%/gui");
        QTest::newRow("quote") << QStringLiteral("/opt/a\"b/gui");
        QTest::newRow("dollar") << QStringLiteral("/opt/$HOME/gui");
        QTest::newRow("backtick") << QStringLiteral("/opt/`id`/gui");
        QTest::newRow("backslash") << QStringLiteral("/opt/a\\b/gui");
        QTest::newRow("accent") << QStringLiteral("/opt/café/gui");
    }

    void execLineReadsBackAsThePath()
    {
        QFETCH(QString, path);
        QCOMPARE(readExec(StartupManagerLinuxImpl::execValue(path)), (QStringList {path, "--autostart"}));
    }

    // A line break would split the Exec entry in two, so such a path is refused, with an empty
    // value or false. Both calls together log one matching message. The last check relies on the
    // earlier test having removed its entry.
    void pathWithALineBreakIsNotWritten()
    {
        test_support::LogCapture log;
        QVERIFY(StartupManagerLinuxImpl::execValue(QStringLiteral("/opt/a\nb")).isEmpty());
        QVERIFY(!StartupManagerLinuxImpl::registerApplication(QStringLiteral("/opt/a\rb")));
        QCOMPARE(log.matching(QStringLiteral("line break")).size(), 1);
        QVERIFY(!QFile::exists(StartupManagerLinuxImpl::entryPath()));
    }

    // Quoting doubles the backslash to two and the string escape doubles those to four; the C++
    // literal below doubles them once more.
    void backslashBecomesFourInTheFile()
    {
        QCOMPARE(StartupManagerLinuxImpl::execValue(QStringLiteral("/a\\b")),
                 QStringLiteral("\"/a\\\\\\\\b\" --autostart"));
    }
};

TOLVAR_TEST_CLASS(SingleInstanceAndAutostartTest)
#include "tst_single_instance_and_autostart.moc"
