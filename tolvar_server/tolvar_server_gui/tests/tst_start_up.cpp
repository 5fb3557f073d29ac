/*
 * Checks how the server panel starts, hides and ends, in two ways. Some tests launch a probe or
 * panel program as a child process, each with a PanelHome of its own, and compare the lines it
 * prints and its exit code. Others build a MainWindow inside the test process and work its
 * close-to-tray popup or its server view directly. These share the global Config, so each stores
 * the settings it depends on before it creates its window. What the windows store is then read
 * back from that same Config.
 */
#include "gui_test_home.h"
#include "panel_home.h"
#include "test_support/gui/screenshots.h"
#include "test_support/test_registry.h"
#include "tolvar_server_gui/close_to_tray_popup_widget.h"
#include "tolvar_server_gui/config.h"
#include "tolvar_server_gui/general_config.h"
#include "tolvar_server_gui/main_window.h"
#include "tolvar_server_gui/process_viewer.h"
#include "tolvar_server_gui/server_launch_config.h"
#include "vudov_gui/mcheck_box.h"
#include "vudov_gui/overlay_widget.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// One screenshot name per variant of the class: they may run at the same
// time.
QString variantName()
{
    // The parts are joined in a fixed order: platform, tray, scale. On xcb with a tray and
    // QT_SCALE_FACTOR=2 the result is "xcb_tray_scale2"; plain offscreen stays "offscreen".
    QString variant = QGuiApplication::platformName();
    if (qEnvironmentVariable("TOLVAR_X_TRAY") == QLatin1String("1"))
        variant += QStringLiteral("_tray");
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        variant += QStringLiteral("_scale") + qEnvironmentVariable("QT_SCALE_FACTOR");
    return variant;
}

// Parses the stored sections anew at each call, so a check sees what was written to the config and
// not a copy taken earlier.
GeneralConfig storedGeneral()
{
    return GeneralConfig::getFrom(Config::global()->commonConfigSections());
}

// Reads, changes one flag and writes back, so the other general settings keep their stored values.
void setNotification(bool show)
{
    GeneralConfig general = storedGeneral();
    general.m_showCloseToTrayNotification = show;
    general.applyTo(Config::global());
}

// Searches by ancestry, at any depth, because the popup need not be a direct child of the overlay.
// Returns null when no overlay of the window holds the popup, so the caller has to check before
// sending events to it.
OverlayWidget *overlayOf(QWidget *window, QWidget *popup)
{
    const QList<OverlayWidget *> overlays = window->findChildren<OverlayWidget *>();
    for (OverlayWidget *overlay : overlays) {
        if (overlay->isAncestorOf(popup))
            return overlay;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as separate tests; a slot whose name ends in _data fills the rows
// for the slot it is named after.
class StartUpTest : public QObject {
    Q_OBJECT

private:
    // A member, so that it lives as long as the test object and covers every slot.
    GuiTestHome m_home;

private slots:
    // Runs once before the other slots, so the home is installed before any of them touches the
    // global Config.
    void initTestCase() { m_home.install(QStringLiteral("Tolvar Server GUI start-up")); }

    // Each row gives the probe's mode, the two stored flags and the arguments, then the exit code
    // and the printed lines that must come back. The three autostart and minimise rows all expect
    // a visible window: one has no tray, one lacks the minimised flag and one lacks the
    // --autostart argument.
    void windowAndExitCodes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("startAtSystemStartup");
        QTest::addColumn<bool>("startMinimized");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        const QStringList none;
        const QStringList autostart {QStringLiteral("--autostart")};
        QTest::newRow("first start") << "report" << false << false << none << 0 << "window visible=1 size=design";
        // The probe's offscreen platform has no tray: hidden, nothing would
        // bring the window back.
        QTest::newRow("autostart, both flags, no tray")
            << "report" << true << true << autostart << 0 << "window visible=1 size=design";
        QTest::newRow("autostart, not minimised")
            << "report" << true << false << autostart << 0 << "window visible=1 size=design";
        QTest::newRow("minimised, started by hand")
            << "report" << true << true << none << 0 << "window visible=1 size=design";
        QTest::newRow("close without tray quits") << "close" << false << false << none << 0 << "closing";
        // The only row with a non-zero code: the exception must end the process with 1, and no
        // probe line may be printed.
        QTest::newRow("escaped exception") << "throw" << false << false << none << 1 << "";
        // Two lines are expected: the entry is still absent right after the change and present one
        // turn later. An entry written at once would fail this row.
        QTest::newRow("startup change") << "startup" << false << false << none << 0 << "entry now=0\nentry next turn=1";
    }

    void windowAndExitCodes()
    {
        QFETCH(QString, mode);
        QFETCH(bool, startAtSystemStartup);
        QFETCH(bool, startMinimized);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        PanelHome home;
        home.setGeneral(startAtSystemStartup, startMinimized);
        // A value no row expects, so a run that never sets the code cannot pass.
        int code = -2;
        // The output is compared first; when it differs the slot returns here and the exit code is
        // not looked at.
        QCOMPARE(home.run(mode, &code, arguments), output);
        QCOMPARE(code, exitCode);
    }

    // Started hidden only where a tray holds the icon that shows the
    // window; in this run's own session (X without or with a tray host).
    void hiddenStartNeedsATray()
    {
        // The variable says what kind of session this is meant to be. A tray host may register
        // late, so its arrival is polled for up to 10 s.
        const bool tray = qEnvironmentVariable("TOLVAR_X_TRAY") == QLatin1String("1");
        if (tray)
            QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        // Holds the session to what the variable claims, in both directions. Otherwise the
        // visibility expected at the end would rest on a wrong assumption.
        QCOMPARE(QSystemTrayIcon::isSystemTrayAvailable(), tray);
        PanelHome home;
        home.setGeneral(true, true);
        QProcessEnvironment environment = home.environment(QStringLiteral("report"));
        // Replaces the platform in the child's environment with the one of this run, so the child
        // meets the same tray, or the same lack of one.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), qEnvironmentVariable("QT_QPA_PLATFORM"));
        QProcess panel;
        panel.setProcessEnvironment(environment);
        panel.start(QStringLiteral(PANEL_PROBE_PATH), {QStringLiteral("--autostart")});
        QVERIFY(panel.waitForFinished(30000));
        QCOMPARE(panel.exitCode(), 0);
        // The same flags and argument give visible=0 with a tray and visible=1 without, so the
        // tray alone decides.
        QCOMPARE(PanelHome::probeLines(panel.readAllStandardOutput()),
                 QStringLiteral("window visible=%1 size=design").arg(tray ? 0 : 1));
    }

    void secondInstanceRaisesTheFirst()
    {
        // Both processes use this one home; with separate homes the second would have no reason to
        // find the first.
        PanelHome home;
        QProcess first;
        home.start(&first, QStringLiteral("activation"));
        QByteArray output;
        // The first must be up before the second starts, or the two could swap roles.
        QVERIFY(PanelHome::waitForReady(&first, &output));
        int code = -2;
        // The second start opens no window and runs no loop.
        QCOMPARE(home.run(QStringLiteral("report"), &code), QString());
        QCOMPARE(code, 0);
        QVERIFY(first.waitForFinished(30000));
        // waitForReady has already taken the early output into the buffer; the rest is appended so
        // that the comparison sees the whole run in order.
        output += first.readAllStandardOutput();
        // The window line comes from the first process, which shows that the second start reached
        // it.
        QCOMPARE(PanelHome::probeLines(output), QStringLiteral("ready\nwindow visible=1 size=design"));
        QCOMPARE(first.exitCode(), 0);
    }

    void terminationSignalQuits_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    // One body serves both signals: each must lead to an orderly exit with code 0.
    void terminationSignalQuits()
    {
        QFETCH(int, signalNumber);
        PanelHome home;
        QProcess panel;
        home.start(&panel, QStringLiteral("wait"));
        QByteArray output;
        // Signalling before the panel is ready could hit the default action, which ends the
        // process at once.
        QVERIFY(PanelHome::waitForReady(&panel, &output));
        ::kill(pid_t(panel.processId()), signalNumber);
        QVERIFY(panel.waitForFinished(30000));
        // QProcess reports death by an unhandled signal as CrashExit, so NormalExit shows that the
        // panel caught the signal and left by itself.
        QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(panel.exitCode(), 0);
        output += panel.readAllStandardOutput();
        QVERIFY(output.contains("Quitting..."));
    }

    // The panel beside a stand-in server program, started at system start-up:
    // it starts the server itself, and SIGTERM ends both.
    void autostartedServerStopsWithThePanel()
    {
        PanelHome home;
        home.setGeneral(true, true);
        // Both programs are copied into one folder under the names used below, because the panel
        // is to start the server that lies beside it. The folder belongs to this test's home, so
        // the build's own files stay untouched.
        const QString folder = home.dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(QStringLiteral(PANEL_PROBE_PATH), folder + QStringLiteral("/tolvar_server_gui")));
        QVERIFY(QFile::copy(QStringLiteral(SERVER_STUB_PATH), folder + QStringLiteral("/tolvar_server_app")));
        const QString pidFile = home.dir.filePath(QStringLiteral("server.pid"));
        QProcessEnvironment environment = home.environment(QStringLiteral("wait"));
        // The stub inherits this through the panel. The file is the test's only source for the
        // process id of a server it did not start itself.
        environment.insert(QStringLiteral("TOLVAR_STUB_PID_FILE"), pidFile);
        QProcess panel;
        panel.setProcessEnvironment(environment);
        panel.start(folder + QStringLiteral("/tolvar_server_gui"), {QStringLiteral("--autostart")});
        QByteArray output;
        QVERIFY(PanelHome::waitForReady(&panel, &output));
        // Waits for content and not just for the file, which may exist before the id is written. A
        // new QFileInfo at each poll avoids a cached size.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pidFile).size() > 0, 20000);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t server = pid_t(file.readAll().trimmed().toInt());
        // Unreadable text converts to 0, and kill with pid 0 addresses the whole process group of
        // the test, so the id must be positive before it is used.
        QVERIFY(server > 0);
        // Signal 0 delivers nothing; it only asks whether the process exists. This proves that the
        // server ran before the panel was told to stop.
        QCOMPARE(::kill(server, 0), 0);

        // Started just before the signal, so the time covers the whole shutdown of panel and
        // server.
        QElapsedTimer timer;
        timer.start();
        ::kill(pid_t(panel.processId()), SIGTERM);
        QVERIFY(panel.waitForFinished(30000));
        QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(panel.exitCode(), 0);
        // The server went with a terminate, not after the kill's wait.
        QVERIFY(timer.elapsed() < ServerSupervisor::FinishWaitMs);
        // The call now has to fail. A dead child that nobody has waited for would still answer 0,
        // so this also shows that the server was reaped.
        QCOMPARE(::kill(server, 0), -1);
        output += panel.readAllStandardOutput();
        // The text ends at --storage-dir, so the folder that follows is not compared.
        QVERIFY(output.contains("Starting server with options: --listen 127.0.0.1:7777 --storage-dir"));
    }

    // Lets a worker fail in the child and checks the crash dialog, the exit code, the error text
    // and the picture the child saves.
    void workerFaultShowsTheDialog()
    {
        PanelHome home;
        QProcess panel;
        QProcessEnvironment environment = home.environment(QStringLiteral("fault"));
        // The platform of this run (an X session's xcb, or offscreen).
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), qEnvironmentVariable("QT_QPA_PLATFORM"));
        const QString screenshot =
            test_support::screenshotsDir() + QStringLiteral("/crash_dialog_") + variantName() + QStringLiteral(".png");
        // The child takes the picture itself, since the dialog exists only in its process; this
        // tells it where to write.
        environment.insert(QStringLiteral("TOLVAR_PANEL_PROBE_SCREENSHOT"), screenshot);
        panel.setProcessEnvironment(environment);
        QElapsedTimer timer;
        // Started before the process, so the measured time also includes its launch.
        timer.start();
        panel.start(QStringLiteral(PANEL_PROBE_PATH), QStringList());
        QVERIFY(panel.waitForFinished(30000));
        const QByteArray output = panel.readAllStandardOutput();
        // Past the 1 s watchdog, the dialog still waited for the user.
        QVERIFY(timer.elapsed() >= 2000);
        QCOMPARE(PanelHome::probeLines(output), QStringLiteral("dialog up: Fatal Error - Tolvar Server GUI"));
        // NormalExit together with a set code tells a deliberate exit from death by a signal.
        QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(panel.exitCode(), 0x15);
        // Recorded before the dialog opened.
        QVERIFY(panel.readAllStandardError().contains("Thread: FaultingWorker"));
        // QFileInfo gives size 0 for a missing file too, so one check covers both a missing and an
        // empty picture.
        QVERIFY(QFileInfo(screenshot).size() > 0);
    }

    // Goes through the real close event, unlike closeToTrayPopup, which calls the popup directly
    // and so needs no tray.
    void closeWithATray()
    {
        if (qEnvironmentVariable("TOLVAR_X_TRAY") != QLatin1String("1"))
            QSKIP("needs an X session with a tray host");
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        // The popup appears only while this flag is on, and another test may have left it off.
        setNotification(true);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.close();
        // QPointer becomes null when the popup is destroyed, which is how the test notices that it
        // is gone.
        QPointer<CloseToTrayPopupWidget> popup = window.closeToTrayPopup();
        QVERIFY(popup);
        // The close is held back while the popup asks; the window hides only after "Ok".
        QVERIFY(window.isVisible());
        // The grab below copies the whole screen as it is, so the popup needs some time to be
        // drawn first.
        QTest::qWait(300);
        QVERIFY(
            test_support::saveScreenshot(window.screen()->grabWindow(0), QStringLiteral("close_to_tray_popup_x11")));
        // A second close while it is up opens no second popup.
        window.close();
        QCOMPARE(window.closeToTrayPopup(), popup.data());
        popup->checkBox()->setChecked(true);
        popup->okAction()->trigger();
        // Polled, because the popup may be destroyed only in a later turn of the event loop.
        QTRY_VERIFY(!popup);
        QVERIFY(!window.isVisible());
        // With the box ticked, "Ok" must also store the flag as off; the close below depends on
        // it.
        QTRY_VERIFY(!storedGeneral().m_showCloseToTrayNotification);

        // Now a close hides at once.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.close();
        QVERIFY(window.closeToTrayPopup() == nullptr);
        QVERIFY(!window.isVisible());
    }

    // The window with a server's output and the masked start line.
    void serverOutputScreenshot()
    {
        ServerLaunchConfig launch;
        // The password is a distinctive text, so finding it anywhere in the view can only mean
        // that it was not masked.
        launch.m_otherOptions = QStringLiteral("--create-admin --username boss --password Sentinel-p4ss-7f3a");
        launch.applyTo(Config::global());
        // Set in this process, because the server started from the window inherits its
        // environment.
        qputenv("TOLVAR_STUB_MODE", "serve");
        CentralWidget::Options options;
        options.programPath = QStringLiteral(SERVER_STUB_PATH);
        MainWindow window(options);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.centralForm()->start();
        // Polls until the server's own output has arrived, then takes the text once so that both
        // checks below look at the same state.
        QTRY_VERIFY(window.centralForm()->processViewer()->toPlainText().contains(QStringLiteral("A critical line")));
        const QString view = window.centralForm()->processViewer()->toPlainText();
        // The blank after the stars is part of the match: the mask has to end where the password
        // ends and leave the next option readable.
        QVERIFY(view.contains(QStringLiteral("--password *** ")));
        QVERIFY(!view.contains(QStringLiteral("Sentinel-p4ss-7f3a")));
        QTest::qWait(200);
        // On xcb the whole screen is grabbed, window frame included; elsewhere the widget is
        // rendered into the picture.
        const QPixmap picture =
            QGuiApplication::platformName() == QLatin1String("xcb") ? window.screen()->grabWindow(0) : window.grab();
        QVERIFY(test_support::saveScreenshot(picture, QStringLiteral("server_output_") + variantName()));
        // The server is stopped, then the variable and the launch settings are put back, since
        // later tests share this process and its Config.
        window.centralForm()->stop();
        qunsetenv("TOLVAR_STUB_MODE");
        ServerLaunchConfig().applyTo(Config::global());
    }

    // Takes the popup through three endings, "Ok" unticked, "Ok" ticked and Escape, and checks
    // after each whether the window hid and what was stored.
    void closeToTrayPopup()
    {
        setNotification(true);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The design size, unless the form's layout needs more; under a window
        // manager the grown size arrives a little after the exposure.
        QCOMPARE(window.height(), MainWindow::DesignHeight);
        // expandedTo takes the larger value for width and height separately, so a minimum width
        // above the design width wins while the height stays as designed.
        QTRY_COMPARE(window.size(),
                     QSize(MainWindow::DesignWidth, MainWindow::DesignHeight).expandedTo(window.minimumSize()));

        // "Ok" unticked: hidden, the flag kept.
        window.showCloseToTrayPopup();
        QPointer<CloseToTrayPopupWidget> popup = window.closeToTrayPopup();
        QVERIFY(popup);
        // Asking again while the popup is up must keep the same object and not stack a second one.
        window.showCloseToTrayPopup();
        QCOMPARE(window.closeToTrayPopup(), popup.data());
        QVERIFY(!popup->checkBox()->isChecked());
        popup->okAction()->trigger();
        QTRY_VERIFY(!popup);
        QVERIFY(!window.isVisible());
        QVERIFY(storedGeneral().m_showCloseToTrayNotification);

        // Ticked: stored off.
        window.show();
        window.showCloseToTrayPopup();
        popup = window.closeToTrayPopup();
        popup->checkBox()->setChecked(true);
        popup->okAction()->trigger();
        QTRY_VERIFY(!popup);
        QVERIFY(!window.isVisible());
        QVERIFY(!storedGeneral().m_showCloseToTrayNotification);
        QTRY_VERIFY(!storedGeneral().m_showCloseToTrayNotification);

        // Escape closes it too: the window hides, the flag stays, and a later
        // popup is a new one.
        setNotification(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showCloseToTrayPopup();
        popup = window.closeToTrayPopup();
        // The key goes to the overlay that holds the popup, not to the popup itself.
        OverlayWidget *overlay = overlayOf(&window, popup);
        QVERIFY(overlay);
        QTest::keyClick(overlay, Qt::Key_Escape);
        QTRY_VERIFY(!popup);
        QVERIFY(!window.isVisible());
        QVERIFY(storedGeneral().m_showCloseToTrayNotification);
        window.show();
        window.showCloseToTrayPopup();
        QVERIFY(window.closeToTrayPopup() != nullptr);
        // The last popup is still open; it is destroyed here, before the window goes out of scope.
        delete window.closeToTrayPopup();
    }
};

TOLVAR_TEST_CLASS(StartUpTest)
#include "tst_start_up.moc"
