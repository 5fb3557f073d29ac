/*
 * Drives the control panel's central widget against a stub server and checks the whole path from
 * form fields to the child's arguments. Tests write the launch options to the store, build a
 * widget on top of it, then start and stop the stub and compare the supervisor's state, the
 * process view and the log. Settings, log and environment variables are shared by the whole
 * process, so init() resets the options and the stub's mode before each test. The remaining tests
 * feed the command line's tokenizer and password masking directly, without a process.
 */
#include "application_logger/application_logger.h"
#include "error_report/crash_report_dialog.h"
#include "gui_test_home.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_gui/central_widget.h"
#include "tolvar_server_gui/config.h"
#include "tolvar_server_gui/file_system_entity_line_edit.h"
#include "tolvar_server_gui/listen_host_combo_box.h"
#include "tolvar_server_gui/other_options_line_edit.h"
#include "tolvar_server_gui/path_util.h"
#include "tolvar_server_gui/process_viewer.h"
#include "tolvar_server_gui/server_command_line.h"
#include "tolvar_server_gui/server_launch_config.h"
#include "tolvar_server_gui/settings_widget.h"
#include "vudov_gui/mbutton.h"
#include "vudov_gui/mline_edit.h"

#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

// Looked for in the view, the log and the crash report's text. It has to be distinctive, so that a
// hit can only be the password itself.
const QString Sentinel = QStringLiteral("Sentinel-p4ss-7f3a");

// Writes the store, not a form; call it before building the widget that is to show these values.
void storeLaunchConfig(const QString &host, quint16 port, const QString &storageDir, const QString &otherOptions)
{
    ServerLaunchConfig config;
    config.m_listenHost = host;
    config.m_listenPort = port;
    config.m_storageDir = storageDir;
    config.m_otherOptions = otherOptions;
    config.applyTo(Config::global());
}

// Reads the store afresh, so it tells what was really saved, whatever a form shows.
ServerLaunchConfig saved()
{
    return ServerLaunchConfig::getFrom(Config::global()->commonConfigSections());
}

// Shorter than the supervisor's default of 2000 ms each. The fixed waits in the tests below depend
// on these values: 600 and 700 ms outlast the restart delay of 300, and 450 ms lies just under the
// kill wait of 500.
CentralWidget::Options stubOptions(const QString &program = QStringLiteral(SERVER_STUB_PATH))
{
    CentralWidget::Options options;
    options.programPath = program;
    options.restartDelayMs = 300;
    options.finishWaitMs = 500;
    return options;
}

// Set in the test's own environment, which a child inherits when it starts; a stub already running
// does not notice a change.
void setStubMode(const QString &mode)
{
    qputenv("TOLVAR_STUB_MODE", mode.toUtf8());
}

// Keep running, process state, restart timer, button, fields.
QString stateOf(const CentralWidget &widget)
{
    // Indexed by QProcess::ProcessState, whose values are 0, 1 and 2 in this order.
    static const char *const names[] = {"NotRunning", "Starting", "Running"};
    const ServerSupervisor &supervisor = *widget.supervisor();
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(supervisor.keepsRunning() ? QStringLiteral("set") : QStringLiteral("clear"))
        .arg(QLatin1String(names[supervisor.process()->state()]))
        .arg(supervisor.restartTimer()->isActive() ? QStringLiteral("active") : QStringLiteral("stopped"))
        .arg(widget.startStopButton()->text())
        .arg(widget.otherOptionsLineEdit()->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
}

// The states a test expects, in the word order of stateOf(). Comparing the whole string catches a
// button or field that did not follow the process.
const QString Idle = QStringLiteral("clear NotRunning stopped Start enabled");
const QString Running = QStringLiteral("set Running stopped Stop disabled");
// No process exists here, yet the button says "Stop" and the fields stay locked, because the user
// still wants the server to run.
const QString WaitingToRestart = QStringLiteral("set NotRunning active Stop disabled");

// Takes the stub's "arg:" lines, cutting the 4 characters of the prefix. The view keeps earlier
// output, so after a restart the arguments of every start so far would be in the list.
QStringList stubArguments(const CentralWidget &widget)
{
    QStringList arguments;
    const QStringList lines = widget.processViewer()->toPlainText().split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(QStringLiteral("arg:")))
            arguments << line.mid(4);
    }
    return arguments;
}

int countOf(const CentralWidget &widget, const QString &text)
{
    return widget.processViewer()->toPlainText().count(text);
}

} // namespace

class ServerControlTest : public QObject {
    Q_OBJECT

private:
    GuiTestHome m_home;
    QTemporaryDir m_storage;

private slots:
    void initTestCase()
    {
        // Has to come before the first use of Config::global(): the store needs the application
        // names, and the folders must point to the temporary home.
        m_home.install(QStringLiteral("Tolvar Server GUI control"));
        ApplicationLogger::global();
        // The helpers above use the store without a null check, so the tests cannot go on without
        // it.
        QVERIFY(Config::global() != nullptr);
    }

    // Runs before each test and each data row, and so undoes the options and the stub mode that
    // the previous one left behind.
    void init()
    {
        setStubMode(QStringLiteral("run"));
        storeLaunchConfig(QStringLiteral("127.0.0.1"), 7777, m_storage.path(), QString());
    }

    void tokenizer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("arguments");
        // Quotes keep a blank inside an argument, a backslash does so for one character, and a
        // pair of empty quotes yields no argument: the four written parts become three.
        QTest::newRow("mixed") << QStringLiteral("-a \"b c\" d\\ e ''")
                               << QStringList({QStringLiteral("-a"), QStringLiteral("b c"), QStringLiteral("d e")});
        // Quotes in the middle of a word do not split it; the pieces join into one argument.
        QTest::newRow("inner quotes") << QStringLiteral("x\"y z\"w") << QStringList({QStringLiteral("xy zw")});
        QTest::newRow("other quote inside") << QStringLiteral("'it\"s'") << QStringList({QStringLiteral("it\"s")});
        QTest::newRow("apostrophes inside")
            << QStringLiteral("\"a 'b' c\"") << QStringList({QStringLiteral("a 'b' c")});
        // Incomplete input is accepted: a backslash with nothing after it is dropped, and in the
        // next row an open quote runs to the end of the text.
        QTest::newRow("trailing backslash") << QStringLiteral("a\\") << QStringList({QStringLiteral("a")});
        QTest::newRow("unclosed quote") << QStringLiteral("\"a b") << QStringList({QStringLiteral("a b")});
        // The no-break space separates arguments as well.
        QTest::newRow("whitespace runs") << QStringLiteral(
            " \t a \n\r  b\u00a0c  ") << QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QTest::newRow("empty") << QString() << QStringList();
    }

    void tokenizer()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, arguments);
        QCOMPARE(ServerCommandLine::tokenize(text), arguments);
    }

    void hosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("valid");
        // These rows pin the form's own rules, which differ from those of a general address
        // parser: "100.0.0" and "10.20.30." pass with three numbers, while "1.2.3" below does not.
        for (const char *host : {"192.168.1.10", "100.0.0", "10.20.30.", "::1", "::", "fe80::1", "1::2",
                                 "1:2:3:4:5:6:7:8", "LOCALHOST", " 10.0.0.5 "})
            QTest::newRow(host) << QString::fromLatin1(host) << true;
        // Among them a number above 255, seven and nine groups without "::", a group of five
        // digits, a second "::", single colons at either end, and a host name other than
        // localhost.
        for (const char *host : {"1.2.3", "256.1.1.1", "1.2.3.4.5", "1..2.3.4", "1:2:3:4:5:6:7", "1:2:3:4:5:6:7:8:9",
                                 "12345::", "1::2::3", ":1", "1:", "host.example"})
            QTest::newRow(host) << QString::fromLatin1(host) << false;
    }

    void hosts()
    {
        QFETCH(QString, host);
        QFETCH(bool, valid);
        CentralWidget widget(stubOptions(), nullptr);
        widget.listenHostComboBox()->setEditText(host);
        // Created after the field is filled, so it holds the messages of the validation alone.
        test_support::LogCapture log;
        QCOMPARE(widget.validateMainOptions(), valid);
        if (!valid) {
            // Exactly one message, quoting the text without its outer blanks.
            QCOMPARE(log.messages(),
                     QStringList({QStringLiteral("Invalid listen host ip address: \"%1\"").arg(host.trimmed())}));
            return;
        }
        widget.saveOptions();
        QCOMPARE(saved().m_listenHost, host.trimmed().toLower());
    }

    // An empty message means that the form is valid. A null storage leaves the field as loaded,
    // whereas " " overwrites it with a blank. FILE and MISSING are replaced by real paths in the
    // test, since the temporary folder is not known here.
    void portsAndStorage_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("storage");
        QTest::addColumn<QString>("message");
        QTest::newRow("port 0") << QStringLiteral("0") << QString() << QStringLiteral("Invalid port: \"0\"");
        QTest::newRow("port 65536") << QStringLiteral("65536") << QString()
                                    << QStringLiteral("Invalid port: \"65536\"");
        QTest::newRow("port text") << QStringLiteral("x1") << QString() << QStringLiteral("Invalid port: \"x1\"");
        QTest::newRow("empty port") << QStringLiteral("  ") << QString()
                                    << QStringLiteral("Listen port is not specified.");
        // Leading zeros do not make the number octal: " 080 " is saved as 80.
        QTest::newRow("port 080") << QStringLiteral(" 080 ") << QString() << QString();
        QTest::newRow("empty storage") << QStringLiteral("7777") << QStringLiteral(" ")
                                       << QStringLiteral("Storage directory is not specified.");
        QTest::newRow("storage is a file")
            << QStringLiteral("7777") << QStringLiteral("FILE")
            << QStringLiteral("Specified storage directory is not a directory: \"FILE\"");
        // A directory that does not exist yet is valid; only an existing path of another kind is
        // refused.
        QTest::newRow("storage missing") << QStringLiteral("7777") << QStringLiteral("MISSING") << QString();
    }

    void portsAndStorage()
    {
        QFETCH(QString, port);
        QFETCH(QString, storage);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("file"));
        // The temporary QFile closes at the end of the statement and leaves an empty file behind.
        QFile(file).open(QIODevice::WriteOnly);
        storage.replace(QStringLiteral("FILE"), file);
        storage.replace(QStringLiteral("MISSING"), dir.filePath(QStringLiteral("missing")));
        message.replace(QStringLiteral("FILE"), file);
        CentralWidget widget(stubOptions(), nullptr);
        widget.listenPortLineEdit()->setText(port);
        // isNull() and not isEmpty(), so that a row can tell "leave the field alone" from a text
        // to enter.
        if (!storage.isNull())
            widget.storageDirLineEdit()->setText(storage);
        test_support::LogCapture log;
        QCOMPARE(widget.validateMainOptions(), message.isEmpty());
        QCOMPARE(log.messages(), message.isEmpty() ? QStringList() : QStringList({message}));
        if (port == QLatin1String(" 080 ")) {
            widget.saveOptions();
            QCOMPARE(saved().m_listenPort, quint16(80));
        }
    }

    void defaultArguments()
    {
        // Replaces the options stored by init() with the defaults. With no other options the list
        // has just four entries.
        ServerLaunchConfig().applyTo(Config::global());
        CentralWidget widget(stubOptions(), nullptr);
        QCOMPARE(ServerSupervisor::buildArguments(),
                 QStringList({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:7777"),
                              QStringLiteral("--storage-dir"), PathUtil::defaultStorageDir()}));
    }

    void stubGetsExactlyTheArguments()
    {
        const QString storage = m_storage.filePath(QStringLiteral("with space"));
        // The other options hold three arguments: --flag, "a b" and "c d". The blank in the
        // storage path checks that a path is passed on as one argument without any quoting.
        storeLaunchConfig(QStringLiteral("127.0.0.1"), 7788, storage, QStringLiteral("--flag 'a b' c\\ d"));
        CentralWidget widget(stubOptions(), nullptr);
        test_support::LogCapture log;
        widget.start();
        // The stub prints this line after its arguments, so once it is in the view the argument
        // lines are complete.
        QTRY_VERIFY(widget.processViewer()->toPlainText().contains(QStringLiteral("stub running")));
        QCOMPARE(stateOf(widget), Running);
        QCOMPARE(stubArguments(widget), ServerSupervisor::buildArguments());
        // Entries 0 to 3 are --listen, the address, --storage-dir and the path.
        QCOMPARE(ServerSupervisor::buildArguments().at(3), storage);
        QCOMPARE(log.matching(QStringLiteral("Starting server with options:")).size(), 1);
        QCOMPARE(log.matching(QStringLiteral("Starting server with options:")).first().message,
                 QStringLiteral("Starting server with options: --listen 127.0.0.1:7788 --storage-dir '%1' --flag 'a b' "
                                "'c d' ")
                     .arg(storage));

        // A second start while the process exists is refused with a message and leaves the running
        // server alone.
        widget.start();
        QCOMPARE(log.matching(QStringLiteral("Server is already started.")).size(), 1);
        widget.stop();
        QTRY_COMPARE(stateOf(widget), Idle);
    }

    void editThenStartSavesFirst()
    {
        CentralWidget widget(stubOptions(), nullptr);
        QVERIFY(!widget.optionsEdited());
        widget.listenPortLineEdit()->setText(QStringLiteral("7799"));
        QVERIFY(widget.optionsEdited());
        // start() has to save the form first, because buildArguments() reads only the store;
        // otherwise the stub would still be given port 7777.
        widget.start();
        QVERIFY(!widget.optionsEdited());
        QCOMPARE(saved().m_listenPort, quint16(7799));
        QTRY_VERIFY(stubArguments(widget).contains(QStringLiteral("127.0.0.1:7799")));
        widget.stop();
    }

    void hostListMarksNothingEdited()
    {
        CentralWidget widget(stubOptions(), nullptr);
        widget.listenHostComboBox()->setEditText(QStringLiteral("10.1.2.3"));
        widget.saveOptions();
        CentralWidget fresh(stubOptions(), nullptr);
        // Refilling the list must neither replace the text in the field nor count as an edit by
        // the user.
        fresh.listenHostComboBox()->refreshHosts();
        QVERIFY(!fresh.optionsEdited());
        QCOMPARE(fresh.listenHostComboBox()->currentText(), QStringLiteral("10.1.2.3"));
        QVERIFY(fresh.listenHostComboBox()->findText(QStringLiteral("127.0.0.1")) >= 0);
    }

    void missingProgramDoesNotRestart()
    {
        QTemporaryDir dir;
        CentralWidget widget(stubOptions(dir.filePath(QStringLiteral("tolvar_server_app"))), nullptr);
        widget.start();
        QTRY_VERIFY(widget.processViewer()->toPlainText().contains(QStringLiteral("(FailedToStart)")));
        // A program that cannot be started also clears the wish to keep running, unlike one that
        // starts and then exits.
        QCOMPARE(stateOf(widget), Idle);
        // Twice the restart delay: a restart wrongly scheduled would have added a second message
        // by now.
        QTest::qWait(600);
        QCOMPARE(stateOf(widget), Idle);
        QCOMPARE(countOf(widget, QStringLiteral("(FailedToStart)")), 1);
    }

    void exitingServerRestartsUntilStop()
    {
        setStubMode(QStringLiteral("exit"));
        CentralWidget widget(stubOptions(), nullptr);
        widget.start();
        // The second exit proves that one restart took place.
        QTRY_VERIFY(countOf(widget, QStringLiteral("Process finished. Exit code: 3.")) >= 2);
        // The state keeps changing while the stub restarts, so this waits for the 300 ms gap
        // between two runs. Stopping in that gap tests the cancelled timer and not the end of a
        // process.
        QTRY_COMPARE(stateOf(widget), WaitingToRestart);
        widget.stop();
        // With no process left to wait for, the state is idle as soon as stop() returns.
        QCOMPARE(stateOf(widget), Idle);
        const int starts = countOf(widget, QStringLiteral("Process started."));
        // More than two restart delays, enough for a timer still running to show up as another
        // start.
        QTest::qWait(700);
        QCOMPARE(countOf(widget, QStringLiteral("Process started.")), starts);
    }

    void restartWithInvalidOptionsHalts()
    {
        setStubMode(QStringLiteral("exit"));
        CentralWidget widget(stubOptions(), nullptr);
        widget.start();
        // start() returns before the child is reported as running, so the state is still
        // "Starting" here.
        QCOMPARE(stateOf(widget), QStringLiteral("set Starting stopped Stop disabled"));
        QTRY_COMPARE(stateOf(widget), WaitingToRestart);
        // The restart validates the form, which no longer passes.
        widget.listenPortLineEdit()->setText(QStringLiteral("0"));
        test_support::LogCapture log;
        QTRY_VERIFY(!log.matching(QStringLiteral("Invalid port:")).isEmpty());
        // The refused restart changes nothing else: the wish to run stays set, but no process and
        // no timer are left. Only stop() leads back to idle.
        QCOMPARE(stateOf(widget), QStringLiteral("set NotRunning stopped Stop disabled"));
        // One attempt only; a failed check does not schedule the next.
        QCOMPARE(log.matching(QStringLiteral("Restarting...")).size(), 1);
        widget.stop();
        QCOMPARE(stateOf(widget), Idle);
    }

    void eachSettingsPressOpensAWindow()
    {
        CentralWidget widget(stubOptions(), nullptr);
        widget.show();
        widget.settingsButton()->click();
        widget.settingsButton()->click();
        // Counts visible settings widgets at any depth. dynamic_cast is used because
        // SettingsWidget has no Q_OBJECT, which qobject_cast needs.
        const auto shownSettings = [] {
            int count = 0;
            const QWidgetList widgets = QApplication::allWidgets();
            for (QWidget *each : widgets)
                count += dynamic_cast<SettingsWidget *>(each) != nullptr && each->isVisible() ? 1 : 0;
            return count;
        };
        QTRY_COMPARE(shownSettings(), 2);
    }

    // Stop returns at once; the kill follows the wait.
    void serverIgnoringTermIsKilled()
    {
        setStubMode(QStringLiteral("ignore-term"));
        CentralWidget widget(stubOptions(), nullptr);
        widget.start();
        // Waits until the stub ignores the signal. Before that its normal handler is in place, and
        // SIGTERM would end it with code 0 without any kill.
        QTRY_VERIFY(widget.processViewer()->toPlainText().contains(QStringLiteral("stub ignoring SIGTERM")));
        QElapsedTimer timer;
        timer.start();
        widget.startStopButton()->click();
        // Shown running until the server has gone.
        QCOMPARE(widget.startStopButton()->text(), QStringLiteral("Stop"));
        QTRY_COMPARE(widget.supervisor()->process()->state(), QProcess::NotRunning);
        // The kill is due after 500 ms; 50 ms are allowed for timer inaccuracy. An earlier end
        // would mean that SIGTERM had worked or that the wait was skipped.
        QVERIFY(timer.elapsed() >= 450);
        // QProcess reports a child ended by SIGKILL as crashed.
        QCOMPARE(widget.supervisor()->process()->exitStatus(), QProcess::CrashExit);
        QCOMPARE(stateOf(widget), Idle);
    }

    void maskedOptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("separate") << QStringLiteral("--password x") << QStringLiteral("--password ***");
        // The text is masked in place: the double blank stays, and a quoted value is replaced
        // together with its quotes.
        QTest::newRow("quoted, between others") << QStringLiteral("--username boss  --password 'a b' -v")
                                                << QStringLiteral("--username boss  --password *** -v");
        QTest::newRow("escaped blank") << QStringLiteral("-password a\\ b\t-v") << QStringLiteral("-password ***\t-v");
        QTest::newRow("with =") << QStringLiteral("--password='a b' x") << QStringLiteral("--password=*** x");
        QTest::newRow("-password=") << QStringLiteral("-password=x") << QStringLiteral("-password=***");
        // The name is compared without its quotes but shown as it was typed.
        QTest::newRow("quoted option name")
            << QStringLiteral("\"--password\"=x") << QStringLiteral("\"--password\"=***");
        // Empty quotes form no argument, as in the tokenizer, so the server would take x as the
        // password and x is what must be hidden.
        QTest::newRow("empty quotes skipped")
            << QStringLiteral("--password '' x") << QStringLiteral("--password '' ***");
        // Without a value there is nothing to hide, and no stars are added.
        QTest::newRow("no value") << QStringLiteral("-v --password ") << QStringLiteral("-v --password ");
        QTest::newRow("empty value") << QStringLiteral("--password=") << QStringLiteral("--password=");
        // Only the exact option name counts, neither a longer name nor the word as another
        // option's value.
        QTest::newRow("other options") << QStringLiteral("--passwords x --user=password")
                                       << QStringLiteral("--passwords x --user=password");
    }

    void maskedOptions()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ServerCommandLine::maskedOptions(text), shown);
    }

    // Without the focus the field shows the password as "***"; with it, the
    // text for editing. The real text is saved and reaches the server.
    void otherOptionsFieldMasksThePassword()
    {
        CentralWidget widget(stubOptions(), nullptr);
        widget.show();
        widget.activateWindow();
        // Keyboard focus exists only in an active window, and the masking depends on focus.
        QVERIFY(QTest::qWaitForWindowActive(&widget));
        OtherOptionsLineEdit *field = widget.otherOptionsLineEdit();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        const QString typed = QStringLiteral("--username boss --password '") + Sentinel + QStringLiteral(" x' -v");
        const QString masked = QStringLiteral("--username boss --password *** -v");
        QTest::keyClicks(field, typed);
        QCOMPARE(field->displayText(), typed);

        // Moving the focus away is the trigger for both masking and saving.
        widget.listenPortLineEdit()->setFocus();
        QTRY_VERIFY(!field->hasFocus());
        QCOMPARE(field->displayText(), masked);
        // options() returns the real text while displayText() shows the mask; code that saves must
        // use the former.
        QCOMPARE(field->options(), typed);
        // Saved when the field was left.
        QVERIFY(!widget.optionsEdited());
        QCOMPARE(saved().m_otherOptions, typed);
        struct stat info;
        // The default QSettings opens the file that belongs to the application names set in
        // initTestCase().
        QCOMPARE(::stat(QFile::encodeName(QSettings().fileName()).constData(), &info), 0);
        // The file holds the password in plain text, so only its owner may read or write it. The
        // mask 07777 covers the special mode bits too.
        QCOMPARE(info.st_mode & 07777, mode_t(0600));

        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->displayText(), typed);
        // Swapping between masked and real text must not count as an edit, in either direction.
        QVERIFY(!widget.optionsEdited());
        widget.listenPortLineEdit()->setFocus();
        QTRY_COMPARE(field->displayText(), masked);
        QVERIFY(!widget.optionsEdited());

        widget.startStopButton()->click();
        QTRY_VERIFY(widget.processViewer()->toPlainText().contains(QStringLiteral("stub running")));
        // Skips the four fixed arguments for address and storage. The quoted password arrives as
        // one argument, without its quotes.
        QCOMPARE(stubArguments(widget).mid(4),
                 QStringList({QStringLiteral("--username"), QStringLiteral("boss"), QStringLiteral("--password"),
                              Sentinel + QStringLiteral(" x"), QStringLiteral("-v")}));
        QCOMPARE(field->displayText(), masked);
        widget.startStopButton()->click();
        QTRY_COMPARE(stateOf(widget), Idle);

        // Set from elsewhere while it lacks the focus: masked at once.
        field->setOptions(QStringLiteral("--password=") + Sentinel);
        QCOMPARE(field->displayText(), QStringLiteral("--password=***"));
        // Unlike a change of focus, new text set by code does count as an edit.
        QVERIFY(widget.optionsEdited());
    }

    // The expected texts end in a blank because displayString() puts one after each argument. The
    // quoted row shows plain stars, with no quotes around them.
    void passwordIsMasked_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("shown");
        QTest::newRow("--password x") << QStringLiteral("--password ") + Sentinel << QStringLiteral("--password *** ");
        QTest::newRow("-password x") << QStringLiteral("-password ") + Sentinel << QStringLiteral("-password *** ");
        QTest::newRow("--password=x") << QStringLiteral("--password=") + Sentinel << QStringLiteral("--password=*** ");
        QTest::newRow("-password=x") << QStringLiteral("-password=") + Sentinel << QStringLiteral("-password=*** ");
        QTest::newRow("quoted with spaces")
            << QStringLiteral("--username boss --password '") + Sentinel + QStringLiteral(" and more'")
            << QStringLiteral("--username boss --password *** ");
    }

    void passwordIsMasked()
    {
        QFETCH(QString, options);
        QFETCH(QString, shown);
        storeLaunchConfig(QStringLiteral("127.0.0.1"), 7777, m_storage.path(), options);
        CentralWidget widget(stubOptions(), nullptr);
        widget.start();
        QTRY_VERIFY(widget.processViewer()->toPlainText().contains(QStringLiteral("stub running")));
        // The server gets it unchanged; only what is shown is masked.
        QVERIFY(ServerSupervisor::buildArguments().join(QLatin1Char(' ')).contains(Sentinel));
        // Only the end is compared, since the storage path before it differs in each run.
        QVERIFY(ServerCommandLine::displayString(ServerSupervisor::buildArguments()).endsWith(shown));
        widget.stop();
        QTRY_COMPARE(stateOf(widget), Idle);
        QString view = widget.processViewer()->toPlainText();
        // The stand-in prints its arguments; those lines are its own output.
        view.remove(QRegularExpression(QStringLiteral("arg:[^\n]*\n")));
        // Makes sure that the start line is in the view at all; without it the next check would
        // pass on an empty text.
        QVERIFY(view.contains(QStringLiteral("Starting server with options:")));
        QVERIFY(!view.contains(Sentinel));
        // The password must not reach the log or the crash report's text either, as both can leave
        // the machine's screen in other forms than the view.
        QVERIFY(!ApplicationLogger::global()->recentLogText(1 << 20).contains(Sentinel));
        QVERIFY(!CrashReportDialog::systemInfoText().contains(Sentinel));
    }
};

// Registers the class with the test runner. The .moc file is included at the end because Q_OBJECT
// is used in a .cpp file, and the generated code needs the full class definition before it.
TOLVAR_TEST_CLASS(ServerControlTest)
#include "tst_central_widget.moc"
