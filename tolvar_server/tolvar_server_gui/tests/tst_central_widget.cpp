#include "application_logger/application_logger.h"
#include "error_report/crash_report_dialog.h"
#include "gui_test_home.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_gui/central_widget.h"
#include "tolvar_server_gui/config.h"
#include "tolvar_server_gui/file_system_entity_line_edit.h"
#include "tolvar_server_gui/listen_host_combo_box.h"
#include "tolvar_server_gui/path_util.h"
#include "tolvar_server_gui/process_viewer.h"
#include "tolvar_server_gui/server_command_line.h"
#include "tolvar_server_gui/server_launch_config.h"
#include "tolvar_server_gui/settings_widget.h"
#include "vudov_gui/mbutton.h"
#include "vudov_gui/mline_edit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString Sentinel = QStringLiteral("Sentinel-p4ss-7f3a");

void storeLaunchConfig(const QString &host, quint16 port, const QString &storageDir, const QString &otherOptions)
{
    ServerLaunchConfig config;
    config.m_listenHost = host;
    config.m_listenPort = port;
    config.m_storageDir = storageDir;
    config.m_otherOptions = otherOptions;
    config.applyTo(Config::global());
}

ServerLaunchConfig saved()
{
    return ServerLaunchConfig::getFrom(Config::global()->commonConfigSections());
}

CentralWidget::Options stubOptions(const QString &program = QStringLiteral(SERVER_STUB_PATH))
{
    CentralWidget::Options options;
    options.programPath = program;
    options.restartDelayMs = 300;
    options.startWaitMs = 2000;
    options.finishWaitMs = 500;
    return options;
}

void setStubMode(const QString &mode)
{
    qputenv("TOLVAR_STUB_MODE", mode.toUtf8());
}

// Keep running, process state, restart timer, button, fields.
QString stateOf(const CentralWidget &widget)
{
    static const char *const names[] = {"NotRunning", "Starting", "Running"};
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(widget.keepsRunning() ? QStringLiteral("set") : QStringLiteral("clear"))
        .arg(QLatin1String(names[widget.process()->state()]))
        .arg(widget.restartTimer()->isActive() ? QStringLiteral("active") : QStringLiteral("stopped"))
        .arg(widget.startStopButton()->text())
        .arg(widget.otherOptionsLineEdit()->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
}

const QString Idle = QStringLiteral("clear NotRunning stopped Start enabled");
const QString Running = QStringLiteral("set Running stopped Stop disabled");
const QString WaitingToRestart = QStringLiteral("set NotRunning active Stop disabled");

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
        m_home.install(QStringLiteral("Tolvar Server GUI control"));
        ApplicationLogger::global();
        QVERIFY(Config::global() != nullptr);
    }

    void init()
    {
        setStubMode(QStringLiteral("run"));
        storeLaunchConfig(QStringLiteral("127.0.0.1"), 7777, m_storage.path(), QString());
    }

    void tokenizer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("mixed") << QStringLiteral("-a \"b c\" d\\ e ''")
                               << QStringList({QStringLiteral("-a"), QStringLiteral("b c"), QStringLiteral("d e")});
        QTest::newRow("inner quotes") << QStringLiteral("x\"y z\"w") << QStringList({QStringLiteral("xy zw")});
        QTest::newRow("other quote inside") << QStringLiteral("'it\"s'") << QStringList({QStringLiteral("it\"s")});
        QTest::newRow("apostrophes inside")
            << QStringLiteral("\"a 'b' c\"") << QStringList({QStringLiteral("a 'b' c")});
        QTest::newRow("trailing backslash") << QStringLiteral("a\\") << QStringList({QStringLiteral("a")});
        QTest::newRow("unclosed quote") << QStringLiteral("\"a b") << QStringList({QStringLiteral("a b")});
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
        for (const char *host : {"192.168.1.10", "100.0.0", "10.20.30.", "::1", "::", "fe80::1", "1::2",
                                 "1:2:3:4:5:6:7:8", "LOCALHOST", " 10.0.0.5 "})
            QTest::newRow(host) << QString::fromLatin1(host) << true;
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
        test_support::LogCapture log;
        QCOMPARE(widget.validateMainOptions(), valid);
        if (!valid) {
            QCOMPARE(log.messages(),
                     QStringList({QStringLiteral("Invalid listen host ip address: \"%1\"").arg(host.trimmed())}));
            return;
        }
        widget.saveOptions();
        QCOMPARE(saved().m_listenHost, host.trimmed().toLower());
    }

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
        QTest::newRow("port 080") << QStringLiteral(" 080 ") << QString() << QString();
        QTest::newRow("empty storage") << QStringLiteral("7777") << QStringLiteral(" ")
                                       << QStringLiteral("Storage directory is not specified.");
        QTest::newRow("storage is a file")
            << QStringLiteral("7777") << QStringLiteral("FILE")
            << QStringLiteral("Specified storage directory is not a directory: \"FILE\"");
        QTest::newRow("storage missing") << QStringLiteral("7777") << QStringLiteral("MISSING") << QString();
    }

    void portsAndStorage()
    {
        QFETCH(QString, port);
        QFETCH(QString, storage);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("file"));
        QFile(file).open(QIODevice::WriteOnly);
        storage.replace(QStringLiteral("FILE"), file);
        storage.replace(QStringLiteral("MISSING"), dir.filePath(QStringLiteral("missing")));
        message.replace(QStringLiteral("FILE"), file);
        CentralWidget widget(stubOptions(), nullptr);
        widget.listenPortLineEdit()->setText(port);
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
        ServerLaunchConfig().applyTo(Config::global());
        CentralWidget widget(stubOptions(), nullptr);
        QCOMPARE(widget.buildArguments(),
                 QStringList({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:7777"),
                              QStringLiteral("--storage-dir"), PathUtil::defaultStorageDir()}));
    }

    void stubGetsExactlyTheArguments()
    {
        const QString storage = m_storage.filePath(QStringLiteral("with space"));
        storeLaunchConfig(QStringLiteral("127.0.0.1"), 7788, storage, QStringLiteral("--flag 'a b' c\\ d"));
        CentralWidget widget(stubOptions(), nullptr);
        test_support::LogCapture log;
        widget.start();
        QTRY_VERIFY(widget.processViewer()->toPlainText().contains(QStringLiteral("stub running")));
        QCOMPARE(stateOf(widget), Running);
        QCOMPARE(stubArguments(widget), widget.buildArguments());
        QCOMPARE(widget.buildArguments().at(3), storage);
        QCOMPARE(log.matching(QStringLiteral("Starting server with options:")).size(), 1);
        QCOMPARE(log.matching(QStringLiteral("Starting server with options:")).first().message,
                 QStringLiteral("Starting server with options: --listen 127.0.0.1:7788 --storage-dir '%1' --flag 'a b' "
                                "'c d' ")
                     .arg(storage));

        widget.start();
        QCOMPARE(log.matching(QStringLiteral("Server is already started.")).size(), 1);
        widget.stop();
        QCOMPARE(stateOf(widget), Idle);
    }

    void editThenStartSavesFirst()
    {
        CentralWidget widget(stubOptions(), nullptr);
        QVERIFY(!widget.optionsEdited());
        widget.listenPortLineEdit()->setText(QStringLiteral("7799"));
        QVERIFY(widget.optionsEdited());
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
        QCOMPARE(stateOf(widget), Idle);
        QTest::qWait(600);
        QCOMPARE(stateOf(widget), Idle);
        QCOMPARE(countOf(widget, QStringLiteral("(FailedToStart)")), 1);
    }

    void exitingServerRestartsUntilStop()
    {
        setStubMode(QStringLiteral("exit"));
        CentralWidget widget(stubOptions(), nullptr);
        widget.start();
        QTRY_VERIFY(countOf(widget, QStringLiteral("Process finished. Exit code: 3.")) >= 2);
        QTRY_COMPARE(stateOf(widget), WaitingToRestart);
        widget.stop();
        QCOMPARE(stateOf(widget), Idle);
        const int starts = countOf(widget, QStringLiteral("Process started."));
        QTest::qWait(700);
        QCOMPARE(countOf(widget, QStringLiteral("Process started.")), starts);
    }

    void restartWithInvalidOptionsHalts()
    {
        setStubMode(QStringLiteral("exit"));
        CentralWidget widget(stubOptions(), nullptr);
        widget.start();
        QCOMPARE(stateOf(widget), QStringLiteral("set Starting stopped Stop disabled"));
        QTRY_COMPARE(stateOf(widget), WaitingToRestart);
        // The restart validates the form, which no longer passes.
        widget.listenPortLineEdit()->setText(QStringLiteral("0"));
        test_support::LogCapture log;
        QTRY_VERIFY(!log.matching(QStringLiteral("Invalid port:")).isEmpty());
        QCOMPARE(stateOf(widget), QStringLiteral("set NotRunning stopped Stop disabled"));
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
        const auto shownSettings = [] {
            int count = 0;
            const QWidgetList widgets = QApplication::allWidgets();
            for (QWidget *each : widgets)
                count += dynamic_cast<SettingsWidget *>(each) != nullptr && each->isVisible() ? 1 : 0;
            return count;
        };
        QTRY_COMPARE(shownSettings(), 2);
    }

    void serverIgnoringTermIsKilled()
    {
        setStubMode(QStringLiteral("ignore-term"));
        CentralWidget widget(stubOptions(), nullptr);
        widget.start();
        QTRY_VERIFY(widget.processViewer()->toPlainText().contains(QStringLiteral("stub ignoring SIGTERM")));
        QElapsedTimer timer;
        timer.start();
        widget.stop();
        QVERIFY(timer.elapsed() >= 450);
        QTRY_COMPARE(widget.process()->state(), QProcess::NotRunning);
        QCOMPARE(widget.process()->exitStatus(), QProcess::CrashExit);
        QCOMPARE(stateOf(widget), Idle);
    }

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
        QVERIFY(widget.buildArguments().join(QLatin1Char(' ')).contains(Sentinel));
        QVERIFY(ServerCommandLine::displayString(widget.buildArguments()).endsWith(shown));
        widget.stop();
        QString view = widget.processViewer()->toPlainText();
        // The stand-in prints its arguments; those lines are its own output.
        view.remove(QRegularExpression(QStringLiteral("arg:[^\n]*\n")));
        QVERIFY(view.contains(QStringLiteral("Starting server with options:")));
        QVERIFY(!view.contains(Sentinel));
        QVERIFY(!ApplicationLogger::global()->recentLogText(1 << 20).contains(Sentinel));
        QVERIFY(!CrashReportDialog::systemInfoText().contains(Sentinel));
    }
};

TOLVAR_TEST_CLASS(ServerControlTest)
#include "tst_central_widget.moc"
