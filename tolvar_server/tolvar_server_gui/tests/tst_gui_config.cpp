/*
 * Checks how GUI settings are loaded, saved and defaulted, and how the paths derived from them are
 * built. The user's configuration and data folders are redirected into a temporary directory
 * first, so that the store starts empty. The store tests share one QSettings file and the object
 * behind Config::global(): they delete that object when done, so that the next call loads from the
 * store again, and those that write to the store clear it. The path tests pass strings straight to
 * PathUtil, and the case without an application object runs in a separate program.
 */
#include "application_config_core/config_sections.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_gui/config.h"
#include "tolvar_server_gui/general_config.h"
#include "tolvar_server_gui/path_util.h"
#include "tolvar_server_gui/server_launch_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class GuiConfigTest : public QObject {
    Q_OBJECT

private:
    // Must outlive all the tests, since the directory is removed together with this object.
    QTemporaryDir m_home;

private slots:
    // Qt Test runs this once before the other slots. The variables must be set before the first
    // QSettings or Config is made, and the organization and application names select the file that
    // a plain QSettings() opens.
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/data")));
        QCoreApplication::setOrganizationName(QStringLiteral("Tolvar"));
        QCoreApplication::setApplicationName(QStringLiteral("Tolvar Server GUI"));
    }

    void defaultsForANewUser()
    {
        Config *config = Config::global();
        QVERIFY(config != nullptr);
        QCOMPARE(Config::global(), config);
        const GeneralConfig general = GeneralConfig::getFrom(config->commonConfigSections());
        QCOMPARE(general.m_startAtSystemStartup, false);
        QCOMPARE(general.m_startMinimized, false);
        QCOMPARE(general.m_closeToTray, true);
        QCOMPARE(general.m_showCloseToTrayNotification, true);
        const ServerLaunchConfig launch = ServerLaunchConfig::getFrom(config->commonConfigSections());
        QCOMPARE(launch.m_listenHost, QStringLiteral("127.0.0.1"));
        QCOMPARE(launch.m_listenPort, quint16(7777));
        // The default storage folder is a sibling of the GUI's own data folder: "Tolvar Server
        // GUI" loses its " GUI".
        QCOMPARE(launch.m_storageDir, m_home.path() + QStringLiteral("/data/Tolvar/Tolvar Server"));
        QVERIFY(launch.m_otherOptions.isEmpty());
        delete config;
    }

    void sectionsRoundTripThroughTheStore()
    {
        Config *config = Config::global();
        ServerLaunchConfig launch = ServerLaunchConfig::getFrom(config->commonConfigSections());
        launch.m_listenPort = 8888;
        // Quotes, a space and a backslash are characters that a settings file has to escape, so an
        // exact match after loading shows that nothing is lost on the way.
        launch.m_otherOptions = QStringLiteral("--password \"s e\\cret\"");
        launch.applyTo(config);
        GeneralConfig general = GeneralConfig::getFrom(config->commonConfigSections());
        general.m_closeToTray = false;
        general.applyTo(config);
        // Deleting the object before reading makes sure that the values compared below come from
        // the store and not from memory.
        delete config;

        QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("common_configs/general/m_closeToTray")).toString(),
                 QStringLiteral("FALSE"));
        QCOMPARE(settings.value(QStringLiteral("common_configs/server_launch/m_listenPort")).toString(),
                 QStringLiteral("8888"));
        config = Config::global();
        const ServerLaunchConfig loaded = ServerLaunchConfig::getFrom(config->commonConfigSections());
        QCOMPARE(loaded.m_listenPort, quint16(8888));
        QCOMPARE(loaded.m_otherOptions, launch.m_otherOptions);
        QCOMPARE(GeneralConfig::getFrom(config->commonConfigSections()).m_closeToTray, false);
        delete config;
        settings.clear();
    }

    void storedPorts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("logged");
        QTest::newRow("0 parses") << "0" << 0 << false;
        // A quint16 ends at 65535, so 65536 is the first value that does not fit: the default 7777
        // is used and one message is logged. 0 does fit and is kept.
        QTest::newRow("65536 is too large") << "65536" << 7777 << true;
    }

    void storedPorts()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        QFETCH(bool, logged);
        QSettings().setValue(QStringLiteral("common_configs/server_launch/m_listenPort"), stored);
        // Capturing starts before global() is called, so messages logged while the sections load
        // are counted too.
        test_support::LogCapture log;
        Config *config = Config::global();
        QCOMPARE(int(ServerLaunchConfig::getFrom(config->commonConfigSections()).m_listenPort), expected);
        QCOMPARE(log.matching(QStringLiteral("Cannot parse string")).size(), logged ? 1 : 0);
        delete config;
        QSettings().clear();
    }

    void missingSectionGivesDefaults()
    {
        test_support::LogCapture log;
        const GeneralConfig general = GeneralConfig::getFrom(ConfigSections());
        QCOMPARE(general.m_closeToTray, true);
        QCOMPARE(log.matching(QStringLiteral("ConfigSection not found by configSectionClassName=GeneralConfig")).size(),
                 1);
    }

    void serverProgramPath_data()
    {
        QTest::addColumn<QString>("applicationDir");
        QTest::addColumn<QString>("expected");
        // In a build tree the server lies in a sibling project folder with the same configuration
        // name, whereas an installed server lies next to the GUI.
        QTest::newRow("debug build tree") << "/src/tree/tolvar_server_gui/GeneratedFiles/Debug"
                                          << "/src/tree/tolvar_server_app/GeneratedFiles/Debug/tolvar_server_app";
        QTest::newRow("release build tree") << "/src/tree/tolvar_server_gui/GeneratedFiles/Release"
                                            << "/src/tree/tolvar_server_app/GeneratedFiles/Release/tolvar_server_app";
        QTest::newRow("installed") << "/opt/tolvar/bin"
                                   << "/opt/tolvar/bin/tolvar_server_app";
    }

    void serverProgramPath()
    {
        QFETCH(QString, applicationDir);
        QFETCH(QString, expected);
        test_support::LogCapture log;
        QCOMPARE(PathUtil::tolvarServerAppPathName(applicationDir), expected);
        // The path is returned even though no file exists there; the missing file only causes one
        // log message.
        QCOMPARE(log.matching(QStringLiteral("File not found:")).size(), 1);
    }

    void storageFolder_data()
    {
        QTest::addColumn<QString>("appDataDir");
        QTest::addColumn<QString>("expected");
        QTest::newRow("release") << "/home/u/.local/share/Tolvar/Tolvar Server GUI"
                                 << "/home/u/.local/share/Tolvar/Tolvar Server";
        QTest::newRow("debug") << "/home/u/.local/share/Tolvar/Tolvar Server GUI Debug"
                               << "/home/u/.local/share/Tolvar/Tolvar Server Debug";
        // Only the application's folder name may change. Replacing every " GUI" would also turn
        // "the GUI team" into "the team".
        QTest::newRow("home holding GUI") << "/home/the GUI team/.local/share/Tolvar/Tolvar Server GUI"
                                          << "/home/the GUI team/.local/share/Tolvar/Tolvar Server";
    }

    void storageFolder()
    {
        QFETCH(QString, appDataDir);
        QFETCH(QString, expected);
        QCOMPARE(PathUtil::storageDirFromAppDataDir(appDataDir), expected);
    }

    // The check needs a process without a QCoreApplication, so a probe program makes the call and
    // reports through its exit code and output streams.
    void globalWithoutApplicationIsNull()
    {
        QProcess probe;
        probe.start(QStringLiteral(GUI_CONFIG_PROBE_PATH), QStringList());
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray("null"));
        QVERIFY(probe.readAllStandardError().contains("QCoreApplication has no instance"));
    }
};

TOLVAR_TEST_CLASS(GuiConfigTest)
#include "tst_gui_config.moc"
