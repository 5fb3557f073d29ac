/*
 * Writes small settings files into temporary folders, reads them back with
 * TolvarServerSettings::read and checks both the values and the log lines. Data-driven tests cover
 * optional features, limits and caps, where missing values fall back to defaults silently and bad
 * ones with a warning. The last tests call initialAccountPasswords on the settings read, which
 * takes given passwords from the file and generates the others into a file of their own. The log
 * capture starts just before the call under test, so that its messages can be counted.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/tolvar_server_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Creates the settings file that TolvarServerSettings::read looks for in the folder. A slash in a
// key makes a section, so "initialAccountPasswords/admin" becomes the key admin under
// [initialAccountPasswords]. With an empty map nothing is set and QSettings creates no file.
void writeIni(const QString &dir, const QMap<QString, QString> &values)
{
    QSettings ini(QDir(dir).filePath(QString::fromLatin1(TolvarServerSettings::FileName)), QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        ini.setValue(it.key(), it.value());
    // Puts the values on disk before the caller lets the settings be read.
    ini.sync();
}

using Ini = QMap<QString, QString>;

// Gives the permission bits without the file type: a regular file with mode 0100600 yields 0600. A
// failed stat gives -1, which equals no real mode, so a missing file fails the comparison.
int fileMode(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
}

} // namespace

// The tests share no state. Each works in its own QTemporaryDir, which is removed when the
// variable goes out of scope.
class TolvarServerSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // An optional feature with none of its settings is off without a
    // warning: one info line names them all. A feature with only some of its
    // settings warns of each one missing.
    void optionalFeaturesOffOrIncomplete_data()
    {
        // given holds the keys written to the file, warned the keys expected in warnings, in that
        // order, and off the groups of keys expected in the info line.
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("warned");
        QTest::addColumn<QStringList>("off");
        // Each entry is the text of one pair of parentheses in the info line, so keys of one
        // feature stand together, separated by a comma and a space.
        const QStringList allOff {"pushTokenRelayUrl", "apnsTopic, apnsProductionEndpoint, apnsDevelopmentEndpoint",
                                  "fcmProjectId, fcmEndpoint", "controlServerCertificate"};
        QTest::newRow("no file") << QStringList() << QStringList() << allOff;
        // One key of three is enough to count the feature as wanted: it leaves the off list, and
        // its two missing keys are warned of instead.
        QTest::newRow("APNs topic alone")
            << QStringList {"apnsTopic"} << QStringList {"apnsProductionEndpoint", "apnsDevelopmentEndpoint"}
            << QStringList {"pushTokenRelayUrl", "fcmProjectId, fcmEndpoint", "controlServerCertificate"};
        QTest::newRow("FCM endpoint alone")
            << QStringList {"fcmEndpoint"} << QStringList {"fcmProjectId"}
            << QStringList {"pushTokenRelayUrl", "apnsTopic, apnsProductionEndpoint, apnsDevelopmentEndpoint",
                            "controlServerCertificate"};
        QTest::newRow("everything") << QStringList {"pushTokenRelayUrl",       "apnsTopic",    "apnsProductionEndpoint",
                                                    "apnsDevelopmentEndpoint", "fcmProjectId", "fcmEndpoint",
                                                    "controlServerCertificate"}
                                    << QStringList() << QStringList();
    }
    void optionalFeaturesOffOrIncomplete()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, warned);
        QFETCH(QStringList, off);
        QTemporaryDir dir;
        QMap<QString, QString> values;
        for (const QString &key : given)
            values.insert(key, QStringLiteral("https://example.org/") + key);
        writeIni(dir.path(), values);
        test_support::LogCapture log;
        TolvarServerSettings::read(dir.path());
        QStringList warnings;
        // Takes the second word of the warning, which is the name of the key: section counts from
        // 0, so 1 to 1 is just that word.
        for (const QString &line : log.messages(QtWarningMsg))
            warnings << line.section(QLatin1Char(' '), 1, 1);
        // The list is not sorted first, so the order of the warnings is checked too.
        QCOMPARE(warnings, warned);
        const QStringList info = log.messages(QtInfoMsg);
        // With everything configured there must be no info line at all, and there is no first line
        // to look at below.
        if (off.isEmpty()) {
            QCOMPARE(info, QStringList());
            return;
        }
        QCOMPARE(info.size(), 1);
        // The line must name the full path of the settings file, so that an administrator knows
        // where to add the keys.
        QVERIFY2(info.first().contains(QDir(dir.path()).filePath(QString::fromLatin1(TolvarServerSettings::FileName))),
                 qPrintable(info.first()));
        for (const QString &keys : off)
            QVERIFY2(info.first().contains(QLatin1Char('(') + keys + QLatin1Char(')')), qPrintable(info.first()));
        // Counting the opening parentheses makes sure that no further feature is named: 4 when
        // there is no file, 3 when one feature is incomplete. This relies on the rest of the line,
        // the folder's path included, having no parenthesis.
        QCOMPARE(info.first().count(QLatin1Char('(')), off.size());
    }

    void readsEverySetting()
    {
        QTemporaryDir dir;
        // Every key has a different value, so two settings that were mixed up would show.
        writeIni(dir.path(), {{"pushTokenRelayUrl", "https://relay.example.org/token"},
                              {"apnsTopic", "org.example.tolvar"},
                              {"fcmProjectId", "tolvar-test"},
                              {"apnsProductionEndpoint", "https://apns.example.org"},
                              {"apnsDevelopmentEndpoint", "https://apns-dev.example.org"},
                              {"fcmEndpoint", "https://fcm.example.org"},
                              {"controlServerCertificate", "/etc/tolvar/control.pem"},
                              {"initialAccountPasswords/admin", "Secret-1"},
                              {"initialAccountPasswords/bob", "Secret-2"}});
        test_support::LogCapture log;
        const TolvarServerSettings settings = TolvarServerSettings::read(dir.path());
        TolvarServerSettings expected;
        expected.m_pushServiceSettings =
            PushServiceSettings("https://relay.example.org/token", "org.example.tolvar", "tolvar-test",
                                "https://apns.example.org", "https://apns-dev.example.org", "https://fcm.example.org");
        expected.m_controlServerCertificate = QStringLiteral("/etc/tolvar/control.pem");
        expected.m_initialAccountPasswords = {{"admin", "Secret-1"}, {"bob", "Secret-2"}};
        // toString() leaves the passwords out, as the last check of this test demands. A
        // difference in them would go unnoticed here, which is why the maps are compared
        // separately.
        QCOMPARE(settings.toString(), expected.toString());
        QCOMPARE(settings.m_initialAccountPasswords, expected.m_initialAccountPasswords);
        // The limits and caps are absent from this file, so the empty log also shows that using
        // their defaults is not reported.
        QVERIFY(log.messages(QtWarningMsg).isEmpty() && log.messages(QtInfoMsg).isEmpty());
        QVERIFY(!settings.toString().contains(QStringLiteral("Secret")));
    }

    // The code mail limits: the file's whole numbers from 1 up, else the
    // default with a warning naming the key.
    void codeMailLimits_data()
    {
        // limits lists the values per recipient, per address group and in all, in the order in
        // which the test puts them together.
        QTest::addColumn<Ini>("given");
        QTest::addColumn<QList<int>>("limits");
        QTest::addColumn<QStringList>("warned");
        QTest::newRow("absent") << Ini() << QList<int> {3, 10, 100} << QStringList();
        // " 20 " shows that blanks around the number are accepted, and "1" is the smallest value
        // allowed.
        QTest::newRow("given") << Ini {{"maxCodeMailsPerRecipient", "5"},
                                       {"maxCodeMailsPerAddressGroup", " 20 "},
                                       {"maxCodeMailsInAll", "1"}}
                               << QList<int> {5, 20, 1} << QStringList();
        // Each bad value falls back by itself to its default of 3, 10 or 100. The warned keys are
        // in alphabetical order because the test sorts what it finds.
        QTest::newRow("zero, negative, not a number")
            << Ini {{"maxCodeMailsPerRecipient", "0"},
                    {"maxCodeMailsPerAddressGroup", "-4"},
                    {"maxCodeMailsInAll", "many"}}
            << QList<int> {3, 10, 100}
            << QStringList {"maxCodeMailsInAll", "maxCodeMailsPerAddressGroup", "maxCodeMailsPerRecipient"};
    }
    void codeMailLimits()
    {
        QFETCH(Ini, given);
        QFETCH(QList<int>, limits);
        QFETCH(QStringList, warned);
        QTemporaryDir dir;
        writeIni(dir.path(), given);
        test_support::LogCapture log;
        const TolvarServerSettings::CodeMailLimits read = TolvarServerSettings::read(dir.path()).m_codeMailLimits;
        QCOMPARE((QList<int> {read.m_perRecipient, read.m_perAddressGroup, read.m_inAll}), limits);
        QStringList warnings;
        for (const QString &line : log.messages(QtWarningMsg))
            warnings << line.section(QLatin1Char(' '), 1, 1);
        // Sorting makes the comparison independent of the order in which the limits are read.
        warnings.sort();
        QCOMPARE(warnings, warned);
    }

    // The caps of connections before login have defaults; a value that is
    // not a positive whole number is warned of and leaves the default.
    void connectionCaps_data()
    {
        // The caps are given as text, since the bad values could not be held in an int column. An
        // empty text means that the key is left out of the file.
        QTest::addColumn<QString>("perGroup");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("expectedPerGroup");
        QTest::addColumn<int>("expectedTotal");
        QTest::addColumn<int>("warnings");
        // The expected defaults come from the constants, so these rows stay right if a default is
        // changed; the values themselves are checked in the test function.
        const int perGroup = PreLoginConnectionLimiter::DefaultMaxPerPeerGroup;
        const int total = PreLoginConnectionLimiter::DefaultMaxTotal;
        QTest::newRow("absent") << QString() << QString() << perGroup << total << 0;
        QTest::newRow("given") << "20"
                               << "300" << 20 << 300 << 0;
        QTest::newRow("zero and negative") << "0"
                                           << "-3" << perGroup << total << 2;
        // "1e9" is a number in floating-point notation but still counts as bad, as only plain
        // whole numbers are accepted.
        QTest::newRow("not numbers") << "many"
                                     << "1e9" << perGroup << total << 2;
    }
    void connectionCaps()
    {
        QFETCH(QString, perGroup);
        QFETCH(QString, total);
        QFETCH(int, expectedPerGroup);
        QFETCH(int, expectedTotal);
        QFETCH(int, warnings);
        // Fixes the actual numbers. The rows use the same constants as the code under test and
        // would not notice a change.
        QCOMPARE(PreLoginConnectionLimiter::DefaultMaxPerPeerGroup, 512);
        QCOMPARE(PreLoginConnectionLimiter::DefaultMaxTotal, 4096);
        QTemporaryDir dir;
        QMap<QString, QString> values;
        // The key is left out instead of being written with an empty value, so that the row tests
        // an absent setting.
        if (!perGroup.isEmpty())
            values.insert(QStringLiteral("maxPreLoginConnectionsPerPeerGroup"), perGroup);
        if (!total.isEmpty())
            values.insert(QStringLiteral("maxPreLoginConnections"), total);
        writeIni(dir.path(), values);
        test_support::LogCapture log;
        const TolvarServerSettings settings = TolvarServerSettings::read(dir.path());
        QCOMPARE(settings.m_maxPreLoginConnectionsPerPeerGroup, expectedPerGroup);
        QCOMPARE(settings.m_maxPreLoginConnections, expectedTotal);
        // Counts the warnings by their wording, one for each bad value: 2 when both caps are
        // wrong, 0 when they are valid or absent.
        QCOMPARE(log.matching(QStringLiteral("is not a positive whole number")).size(), warnings);
    }

    // The bound of waiting password checks has a default; a value that is
    // no positive number is warned of and leaves it.
    void maxWaitingPasswordChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("isWarned");
        // Taken from the constant, so the rows for bad values test the fallback whatever the
        // default is.
        const int byDefault = PasswordCheckPool::DefaultMaxWaitingCount;
        QTest::newRow("absent") << QString() << byDefault << false;
        QTest::newRow("given") << QStringLiteral("100") << 100 << false;
        QTest::newRow("zero") << QStringLiteral("0") << byDefault << true;
        QTest::newRow("negative") << QStringLiteral("-5") << byDefault << true;
        QTest::newRow("not a number") << QStringLiteral("many") << byDefault << true;
    }
    void maxWaitingPasswordChecks()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(bool, isWarned);
        QTemporaryDir dir;
        QMap<QString, QString> values;
        if (!text.isEmpty())
            values.insert(QStringLiteral("maxWaitingPasswordChecks"), text);
        writeIni(dir.path(), values);
        test_support::LogCapture log;
        QCOMPARE(TolvarServerSettings::read(dir.path()).m_maxWaitingPasswordChecks, count);
        // Searching for the key's name covers both sides: a bad value is named once, and a good or
        // absent one is not mentioned.
        QCOMPARE(log.matching(QStringLiteral("maxWaitingPasswordChecks")).size(), isWarned ? 1 : 0);
    }

    // Given passwords are used as they are; absent ones are generated and
    // written, with the file's path alone in the log.
    void generatesAbsentPasswordsIntoPrivateFile()
    {
        // Only admin has a password in the file; bob and alice must be generated. This shows both
        // kinds in a single call and lets the test check that the given one is not written out
        // again.
        QTemporaryDir dir;
        writeIni(dir.path(), {{"initialAccountPasswords/admin", "Given-Admin-1"}});
        const TolvarServerSettings settings = TolvarServerSettings::read(dir.path());
        // Started after read(), so the messages looked at below come from the handling of the
        // passwords alone.
        test_support::LogCapture log;
        QMap<QString, TolvarServerSettings::InitialAccountPassword> passwords;
        QVERIFY(settings.initialAccountPasswords({"admin", "bob", "alice"}, &passwords));
        QCOMPARE(passwords.value("admin").m_password, QStringLiteral("Given-Admin-1"));
        QVERIFY(!passwords.value("admin").m_isGenerated);
        const QString bob = passwords.value("bob").m_password;
        const QString alice = passwords.value("alice").m_password;
        QVERIFY(passwords.value("bob").m_isGenerated && passwords.value("alice").m_isGenerated);
        // A generated password has two characters for each of its bytes, so 16 bytes, for
        // instance, would give 32 characters.
        QCOMPARE(bob.size(), 2 * TolvarServerSettings::GeneratedPasswordBytes);
        // Each account gets a password of its own, not one shared by the whole call.
        QVERIFY(bob != alice);

        const QString path = settings.generatedPasswordsFilePath();
        // The file lies in the same folder as the settings file. Both sides are made absolute so
        // that the way the path is written does not matter.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        // Only the owner may read or write the file, because it holds passwords in clear text.
        QCOMPARE(fileMode(path), 0600);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The lines are sorted by account name, so alice comes before bob although bob was asked
        // for first. admin is missing since its password was given.
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("alice %1\nbob %2\n").arg(alice, bob));
        QVERIFY(log.anyContains(path));
        // Neither generated nor given passwords may reach the log; the path logged is enough to
        // find them.
        QVERIFY(!log.anyContains(bob) && !log.anyContains(alice) && !log.anyContains("Given-Admin-1"));

        // A later call of the same run keeps the lines already written.
        QVERIFY(settings.initialAccountPasswords({"generatedUsers"}, &passwords));
        // The same open file is read again from its start. The new line shows up here only if it
        // was added to the existing file, not if a new file had taken its place.
        file.seek(0);
        // Three lines, each ending in a newline, split into four parts, the last of them empty.
        QCOMPARE(file.readAll().split('\n').size(), 4);
    }

    // Nothing has to be generated when every account asked for has a password, so the file must
    // not be created, not even an empty one.
    void allGivenWritesNoFile()
    {
        QTemporaryDir dir;
        writeIni(dir.path(), {{"initialAccountPasswords/admin", "A-1"},
                              {"initialAccountPasswords/bob", "B-1"},
                              {"initialAccountPasswords/alice", "C-1"}});
        const TolvarServerSettings settings = TolvarServerSettings::read(dir.path());
        QMap<QString, TolvarServerSettings::InitialAccountPassword> passwords;
        QVERIFY(settings.initialAccountPasswords({"admin", "bob", "alice"}, &passwords));
        QCOMPARE(passwords.value("alice").m_password, QStringLiteral("C-1"));
        // The path can be asked for whether or not the file exists.
        QVERIFY(!QFile::exists(settings.generatedPasswordsFilePath()));
    }

    void unwritableFileFails()
    {
        QTemporaryDir dir;
        // The folder has no settings file, so admin has no given password and one must be
        // generated, which leads to the write that fails.
        const TolvarServerSettings settings = TolvarServerSettings::read(dir.path());
        // A folder in the file's place cannot be opened for writing, not even by root.
        QVERIFY(QDir().mkpath(settings.generatedPasswordsFilePath()));
        test_support::LogCapture log;
        QMap<QString, TolvarServerSettings::InitialAccountPassword> passwords;
        // A password that could not be written down would be known to nobody, so the call reports
        // failure.
        QVERIFY(!settings.initialAccountPasswords({"admin"}, &passwords));
        // On failure the caller's map stays empty, so an account cannot be set up with a password
        // that is not on record.
        QVERIFY(passwords.isEmpty());
        // The failure is logged exactly once.
        QCOMPARE(log.matching(QStringLiteral("Cannot write the passwords")).size(), 1);
    }
};

TOLVAR_TEST_CLASS(TolvarServerSettingsTest)
#include "tst_tolvar_server_settings.moc"
