/*
 * Tests the settings store from outside: defaults, the round trip through the settings file, typed
 * reading, change announcements, file permissions and fatal misuse. Two small section classes are
 * registered with a fresh store, and a typical test copies a section out, changes the copy,
 * applies it and checks the store, the file or the events. The settings file lies in a temporary
 * folder and is removed before each test. Since one store may exist at a time, a test that reloads
 * must destroy its first store before it creates the second. Misuse that aborts the process runs
 * in a separate probe program.
 */
#include "application_config_core/application_config.h"
#include "application_config_core/config_section.h"
#include "application_config_core/string_to_string_serial_map.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/xml_content.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <memory>

namespace {

// A section with one field of each stored kind.
class SampleConfig : public ConfigSection {
public:
    // Static, so a test can look the section up by class name without having an instance.
    static QString className() { return QStringLiteral("SampleConfig"); }

    explicit SampleConfig(const QString &name = QStringLiteral("sample"))
        : ConfigSection(name)
    {
        // The class is named because a virtual call in a constructor does not reach a subclass
        // anyway. The members are already initialized here, so m_text is empty when it serves as
        // its own default.
        SampleConfig::fromStringMap(StringToStringSerialMap());
    }

    StringToStringSerialMap toStringMap() const override
    {
        StringToStringSerialMap map;
        map.setBool(QStringLiteral("m_flag"), m_flag);
        map.setQuint16(QStringLiteral("m_port"), m_port);
        map.setValue(QStringLiteral("m_text"), m_text);
        return map;
    }
    void fromStringMap(const StringToStringSerialMap &map) override
    {
        m_flag = map.boolValue(QStringLiteral("m_flag"), true);
        m_port = map.quint16Value(QStringLiteral("m_port"), 7777);
        // The fallback is the text already held, not a constant. An OtherConfig read from a map
        // without "m_text" therefore keeps the "other" its constructor set.
        m_text = map.stringValue(QStringLiteral("m_text"), m_text);
    }
    QString configSectionClassName() const override { return className(); }
    ConfigSection *clone() const override { return new SampleConfig(*this); }
    bool equals(const ConfigSection &other) const override
    {
        // The cast is unchecked and relies on the caller passing the same class, or one derived
        // from SampleConfig.
        const auto &o = static_cast<const SampleConfig &>(other);
        return m_flag == o.m_flag && m_port == o.m_port && m_text == o.m_text;
    }
    void assign(const ConfigSection &other) override
    {
        const auto &o = static_cast<const SampleConfig &>(other);
        m_flag = o.m_flag;
        m_port = o.m_port;
        m_text = o.m_text;
    }

    bool m_flag = true;
    quint16 m_port = 7777;
    QString m_text;
};

// Shares fields, storage and comparison with SampleConfig and differs in names and default text,
// which gives the store a second section to sort, save and leave unchanged.
class OtherConfig : public SampleConfig {
public:
    OtherConfig()
        : SampleConfig(QStringLiteral("other"))
    {
        // Must follow the base constructor, which has just read the defaults from an empty map.
        m_text = QStringLiteral("other");
    }
    QString configSectionClassName() const override { return QStringLiteral("OtherConfig"); }
    // The inherited clone() would build a SampleConfig, and the copy would then report the wrong
    // class name.
    ConfigSection *clone() const override { return new OtherConfig(*this); }
};

// Returns a copy, so a test can edit fields without touching the store until it calls applyTo.
// SampleConfig must be registered, because the result of find() is dereferenced directly.
SampleConfig sampleOf(const ApplicationConfig &config)
{
    return static_cast<const SampleConfig &>(*config.commonConfigSections().find(SampleConfig::className()));
}

// The mask drops the file type bits and keeps the permission bits. A file that cannot be examined
// gives 0, which fails a comparison with 0600.
mode_t fileMode(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// The sections are listed in the reverse of class name order, so a test that sees OtherConfig
// first has seen the sorting work. The collection owns the new objects.
ConfigSections registrationSections()
{
    return ConfigSections({new SampleConfig, new OtherConfig});
}

} // namespace

class ApplicationConfigTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_configHome;
    QString m_settingsPath;

    // A test that needs stored values must write them before calling this, and an earlier store
    // must be gone by then.
    std::unique_ptr<ApplicationConfig> newStore()
    {
        auto config = std::make_unique<ApplicationConfig>(nullptr);
        config->registerCommonConfigSections(registrationSections());
        return config;
    }

private slots:
    void initTestCase()
    {
        // QSettings fixes its folder at first use.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome.path()));
        // Both names are required by the store's constructor, and QSettings builds the folder and
        // file name from them.
        QCoreApplication::setOrganizationName(QStringLiteral("Tolvar Test"));
        QCoreApplication::setApplicationName(QStringLiteral("Config Test GUI"));
        m_settingsPath = m_configHome.path() + QStringLiteral("/Tolvar Test/Config Test GUI.conf");
        // If QSettings pointed at another file, the tests would work on the wrong settings. A
        // failure here makes Qt Test skip the test functions.
        QCOMPARE(QSettings().fileName(), m_settingsPath);
    }

    // Qt Test calls this before each test function and each data row, so rows do not see one
    // another's stored values.
    void init() { QFile::remove(m_settingsPath); }

    void defaultsWithoutStoredSettings()
    {
        auto config = newStore();
        const SampleConfig sample = sampleOf(*config);
        QCOMPARE(sample.m_flag, true);
        QCOMPARE(sample.m_port, quint16(7777));
        QVERIFY(sample.m_text.isEmpty());
        QCOMPARE(config->commonConfigSections().sections().size(), 2);
        // Ordered by class name.
        QCOMPARE(config->commonConfigSections().sections().first()->configSectionClassName(),
                 QStringLiteral("OtherConfig"));
    }

    // Each row holds characters with a meaning in the INI format or at risk of being trimmed or
    // re-encoded when written and read back.
    void textsSurviveASaveAndALoad_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("path with spaces") << QStringLiteral("/home/a b/Tolvar Server");
        QTest::newRow("quote") << QStringLiteral("--password \"x y\"");
        QTest::newRow("backslash") << QStringLiteral("C:\\dir\\file");
        QTest::newRow("semicolon, equals, hash") << QStringLiteral("a;b=c#d");
        // QSettings uses a leading "@" to mark encoded values, so a plain text that starts this
        // way must be escaped to come back as text.
        QTest::newRow("at sign first") << QStringLiteral("@Variant(x)");
        QTest::newRow("non-ASCII") << QStringLiteral("Größe ключ 名前");
        QTest::newRow("leading space") << QStringLiteral("  leading");
    }

    void textsSurviveASaveAndALoad()
    {
        QFETCH(QString, text);
        {
            auto config = newStore();
            SampleConfig sample = sampleOf(*config);
            sample.m_text = text;
            // Port and flag also differ from their defaults, 7777 and true, so a load that fell
            // back to defaults would be noticed.
            sample.m_port = 1;
            sample.m_flag = false;
            sample.applyTo(config.get());
        }
        // The text reaches the file, not only QSettings' cache.
        QProcess reader;
        // A separate process sees what is on disk, not what this process holds in memory.
        reader.start(QStringLiteral("cat"), {m_settingsPath});
        QVERIFY(reader.waitForFinished());
        QVERIFY(reader.readAll().contains("[common_configs]"));
        // The block above has ended and destroyed the first store, so a new one may be created and
        // has to load the saved values.
        auto config = newStore();
        const SampleConfig sample = sampleOf(*config);
        QCOMPARE(sample.m_text, text);
        QCOMPARE(sample.m_port, quint16(1));
        QCOMPARE(sample.m_flag, false);
    }

    void equalApplyWritesAndEmitsNothing()
    {
        auto config = newStore();
        QSignalSpy updates(config.get(), &ApplicationConfig::configUpdated);
        sampleOf(*config).applyTo(config.get());
        // Announcements come from a zero-delay timer, so the event loop must run before a count of
        // 0 proves anything.
        QTest::qWait(10);
        QCOMPARE(updates.count(), 0);
        QVERIFY(!QFile::exists(m_settingsPath));
    }

    void twoChangesInOneTurnGiveTwoEvents()
    {
        // Applies port 1 and then port 2 without returning to the event loop, and expects one
        // event per change, each with the values from just before it: 7777, then 1.
        auto config = newStore();
        QList<ConfigUpdatedEvent> events;
        connect(config.get(), &ApplicationConfig::configUpdated, this,
                [&events](const ConfigUpdatedEvent &event) { events.append(event); });
        SampleConfig sample = sampleOf(*config);
        sample.m_port = 1;
        sample.applyTo(config.get());
        sample.m_port = 2;
        sample.applyTo(config.get());
        QCOMPARE(events.size(), 0); // announced a turn later
        // Runs the event loop until both events have arrived or the wait times out.
        QTRY_COMPARE(events.size(), 2);
        auto oldPort = [](const ConfigUpdatedEvent &event) {
            return static_cast<const SampleConfig *>(event.oldSections.find(SampleConfig::className()))->m_port;
        };
        QCOMPARE(oldPort(events.at(0)), quint16(7777));
        QCOMPARE(oldPort(events.at(1)), quint16(1));
        QCOMPARE(events.at(0).config, config.get());
        // The emitter merges the old sections with the store's current ones, so the event also
        // covers a class that the change left alone.
        QCOMPARE(events.at(0).oldSections.sections().size(), 2);
        // The event points to the live store, not to a snapshot, so even the first event leads to
        // the latest port, 2.
        QCOMPARE(sampleOf(*events.at(0).config).m_port, quint16(2));
    }

    // Flags are expected as "1" or "0", the form QString::number gives them. An empty logLine
    // means that nothing may be logged.
    void storedTextsReadAsTyped_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("bool with spaces") << "m_flag"
                                          << " true "
                                          << "1"
                                          << "";
        QTest::newRow("bool lower case false") << "m_flag"
                                               << "false"
                                               << "0"
                                               << "";
        // The expected 1 is the default true, not a reading of "yes", and the critical line tells
        // the two apart.
        QTest::newRow("bool yes") << "m_flag"
                                  << "yes"
                                  << "1"
                                  << "Invalid strValue:";
        // Zero is a valid stored number and must not be mistaken for a missing value, which would
        // give 7777.
        QTest::newRow("port 0") << "m_port"
                                << "0"
                                << "0"
                                << "";
        QTest::newRow("port 65535") << "m_port"
                                    << " 65535 "
                                    << "65535"
                                    << "";
        // One above the largest quint16. Wrapping round would give 0 instead of the default.
        QTest::newRow("port 65536") << "m_port"
                                    << "65536"
                                    << "7777"
                                    << "Cannot parse string";
        // Cut down to 16 bits this would become 70000 - 65536 = 4464, a port that looks valid.
        QTest::newRow("port 70000") << "m_port"
                                    << "70000"
                                    << "7777"
                                    << "Cannot parse string";
        // Converted without a range check, -1 would become 65535.
        QTest::newRow("port -1") << "m_port"
                                 << "-1"
                                 << "7777"
                                 << "Cannot parse string";
    }

    void storedTextsReadAsTyped()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(QString, logLine);
        {
            // The settings object is destroyed at the end of this block, which writes its pending
            // changes before the store is created.
            QSettings settings;
            settings.setValue(QStringLiteral("common_configs/sample/") + key, stored);
        }
        // Must exist before the store does, because the bad text is reported while the stored
        // values are being read.
        test_support::LogCapture log;
        auto config = newStore();
        const SampleConfig sample = sampleOf(*config);
        QCOMPARE(key == QLatin1String("m_flag") ? QString::number(sample.m_flag) : QString::number(sample.m_port),
                 expected);
        if (logLine.isEmpty()) {
            QVERIFY2(log.records().isEmpty(), qPrintable(log.messages().join('\n')));
        } else {
            // Exactly one line shows that the text is parsed once. sampleOf() copies the typed
            // fields and does not parse again.
            QCOMPARE(log.matching(logLine).size(), 1);
            QCOMPARE(log.matching(logLine).first().type, QtCriticalMsg);
        }
    }

    // One stale key sits in the section that is changed and one in a sub-group of the section that
    // is not. Both must go, so a save has to rewrite each registered section and its nested
    // groups.
    void unknownKeyIsGoneAfterTheNextSave()
    {
        {
            QSettings settings;
            settings.setValue(QStringLiteral("common_configs/sample/m_retired"), QStringLiteral("x"));
            settings.setValue(QStringLiteral("common_configs/other/sub/m_deep"), QStringLiteral("y"));
        }
        auto config = newStore();
        SampleConfig sample = sampleOf(*config);
        sample.m_port = 9;
        sample.applyTo(config.get());
        QSettings settings;
        QVERIFY(!settings.contains(QStringLiteral("common_configs/sample/m_retired")));
        QVERIFY(!settings.contains(QStringLiteral("common_configs/other/sub/m_deep")));
        QCOMPARE(settings.value(QStringLiteral("common_configs/sample/m_port")).toString(), QStringLiteral("9"));
        // This text was never stored before. It is the default of OtherConfig, written out by the
        // same save.
        QCOMPARE(settings.value(QStringLiteral("common_configs/other/m_text")).toString(), QStringLiteral("other"));
    }

    void pathsAndSubMaps()
    {
        StringToStringSerialMap map;
        QString value;
        // Looking up a path in an empty map fails without creating the sub-map "a".
        QVERIFY(!map.findValue(QStringLiteral("a/b"), &value));
        map.setValue(QStringLiteral("a/b"), QStringLiteral("1"));
        map.setValue(QStringLiteral("a/c/d"), QStringLiteral("2"));
        map.setValue(QStringLiteral("k"), QStringLiteral("3"));
        // Setting "k" again replaces "3" by "4", which is why one entry is counted below.
        map.setValue(QStringLiteral("k"), QStringLiteral("4"));
        QVERIFY(map.findValue(QStringLiteral("a/b"), &value));
        QCOMPARE(value, QStringLiteral("1"));
        QCOMPARE(map.stringValue(QStringLiteral("a/c/d"), QString()), QStringLiteral("2"));
        // Upper-case "A" does not match "a", so the default comes back.
        QCOMPARE(map.stringValue(QStringLiteral("A/b"), QStringLiteral("none")), QStringLiteral("none"));
        // Counts the entries at the top level alone. The values under "a" belong to its sub-map.
        QCOMPARE(map.entryCount(), 1);
        QCOMPARE(map.entryAt(0), StringToStringSerialMap::Entry(QStringLiteral("k"), QStringLiteral("4")));
        // A copy owns its sub-maps.
        StringToStringSerialMap copy = map;
        copy.setValue(QStringLiteral("a/b"), QStringLiteral("changed"));
        QCOMPARE(map.stringValue(QStringLiteral("a/b"), QString()), QStringLiteral("1"));

        XmlContent xml;
        map.writeXml(&xml);
        // "k" comes first although "a/b" was set earlier, because entries are written before
        // sub-maps. Each level of nesting adds one tab.
        QCOMPARE(xml.m_content,
                 QStringLiteral("<k>4</k>\r\n<a>\r\n\t<b>1</b>\r\n\t<c>\r\n\t\t<d>2</d>\r\n\t</c>\r\n</a>\r\n"));
    }

    void duplicateClassesKeepTheFirst()
    {
        auto *first = new SampleConfig;
        first->m_port = 1;
        auto *second = new SampleConfig;
        second->m_port = 2;
        // All three are of one class, so the leading clone with port 2 is kept and the constructor
        // deletes first and second. Neither pointer may be used after this line.
        const ConfigSections sections({second->clone(), first, second});
        QCOMPARE(sections.sections().size(), 1);
        QCOMPARE(static_cast<SampleConfig *>(sections.sections().first())->m_port, quint16(2));
    }

    // With OtherConfig alone registered, assignTo finds no SampleConfig, logs its class name and
    // leaves the sections as they were, so there is no change to announce.
    void unregisteredSectionChangesNothing()
    {
        auto config = std::make_unique<ApplicationConfig>(nullptr);
        config->registerCommonConfigSections(ConfigSections({new OtherConfig}));
        QSignalSpy updates(config.get(), &ApplicationConfig::configUpdated);
        test_support::LogCapture log;
        SampleConfig().applyTo(config.get());
        QCOMPARE(log.matching(QStringLiteral("ConfigSection type is not registered: SampleConfig.")).size(), 1);
        QTest::qWait(10);
        QCOMPARE(updates.count(), 0);
    }

    void settingsFileIsPrivate()
    {
        // With this mask a newly created file would normally get 0666 & ~022 = 0644, so a mode of
        // 0600 must come from the store itself. The mask applies to the whole process and is
        // restored at the end.
        const mode_t previous = ::umask(022);
        auto config = newStore();
        SampleConfig sample = sampleOf(*config);
        // The port changes each time because an equal apply writes nothing. Port 1 creates the
        // file and port 3 checks that rewriting it keeps the mode.
        for (quint16 port = 1; port <= 3; ++port) {
            sample.m_port = port;
            sample.applyTo(config.get());
            if (port == 1 || port == 3)
                QCOMPARE(fileMode(m_settingsPath), mode_t(0600));
        }
        // A file left wider by an earlier run is narrowed by the next save.
        QVERIFY(::chmod(QFile::encodeName(m_settingsPath).constData(), 0644) == 0);
        // A new value is needed here too, or there would be no save to narrow the mode.
        sample.m_port = 4;
        sample.applyTo(config.get());
        QCOMPARE(fileMode(m_settingsPath), mode_t(0600));
        ::umask(previous);
    }

    void failedSaveIsLogged()
    {
        // A directory at the file's path makes the save fail, whatever rights the user running the
        // test has. init() has removed the file, so the path is free.
        QVERIFY(QDir().mkpath(m_settingsPath));
        auto config = newStore();
        QSignalSpy updates(config.get(), &ApplicationConfig::configUpdated);
        test_support::LogCapture log;
        SampleConfig sample = sampleOf(*config);
        sample.m_port = 5;
        sample.applyTo(config.get());
        const auto lines = log.matching(QStringLiteral("Cannot save the settings to"));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().message.contains(m_settingsPath));
        QCOMPARE(lines.first().type, QtCriticalMsg);
        // Memory and the announcement stay as they are.
        QCOMPARE(sampleOf(*config).m_port, quint16(5));
        QTRY_COMPARE(updates.count(), 1);
        // init() cannot clear this away, as QFile::remove does not delete directories, and a
        // leftover would make later saves fail.
        QVERIFY(QDir(m_settingsPath).removeRecursively());
    }

    void activeProfilesAreEmptyWithoutProfiles()
    {
        auto config = newStore();
        QVERIFY(config->activeProfiles().isEmpty());
        // The store made by newStore() is the one global() returns, with no separate step to
        // install it.
        QCOMPARE(ApplicationConfig::global(), config.get());
    }

    // Each row pairs a mode of the probe program with a part of the fatal message expected from
    // it.
    void misuseEndsTheProgram_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("fatalLine");
        QTest::newRow("second instance") << "second-instance"
                                         << "Only one instance of ApplicationConfig is allowed.";
        QTest::newRow("no organisation") << "no-organization"
                                         << "QCoreApplication::organizationName() is required.";
        QTest::newRow("no application") << "no-application"
                                        << "QCoreApplication::applicationName() is required.";
        QTest::newRow("global without instance") << "global-without-instance"
                                                 << "s_globalInstance == nullptr";
    }

    // A fatal message aborts the process that issues it, so each case runs in a child process and
    // the test reads the child's output.
    void misuseEndsTheProgram()
    {
        QFETCH(QString, mode);
        QFETCH(QString, fatalLine);
        QProcess probe;
        // Qt's messages normally go to standard error, which readAll() would miss if the channels
        // stayed separate.
        probe.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configHome.path());
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(CONFIG_PROBE_PATH), {mode});
        QVERIFY(probe.waitForFinished(30000));
        const QString output = QString::fromLocal8Bit(probe.readAll());
        QVERIFY2(output.contains(fatalLine), qPrintable(output));
        // The probe returns 0 when the misuse goes unnoticed, and that counts as a normal exit. An
        // abort is reported as a crash.
        QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
    }
};

TOLVAR_TEST_CLASS(ApplicationConfigTest)
#include "tst_application_config.moc"
