/*
 * Checks four small helpers: the choice of the resource folder from the program's folder, the
 * recursive copy of a folder, the writing of a property by name, and the naming of distribution
 * channels. The folder rules are tested as a table of made-up paths that need not exist, while the
 * copy works on real files in temporary folders. The last two also cover bad input, where the
 * helper must refuse or log and leave the object as it was.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/dir_util.h"
#include "vudov_core/distribution_channel.h"
#include "vudov_core/object_util.h"
#include "vudov_core/standard_dirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// False if the file can't be opened or if fewer bytes were written than given; the file is closed
// when the function returns.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array, so the tests store at least one byte
// in each file they compare.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class StandardDirsTest : public QObject {
    Q_OBJECT

private slots:
    void resourcesDir_data()
    {
        QTest::addColumn<QString>("applicationDir");
        QTest::addColumn<QString>("expected");
        // Read when the rows are built, so the expected paths follow whatever application name is
        // set at that moment.
        const QString name = QCoreApplication::applicationName();
        const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        // The path is cut before the first "GeneratedFiles", which gives "/src/tolvar"; cutting at
        // the second would give "/src/tolvar/GeneratedFiles/x64".
        QTest::newRow("generated files twice: the first") << "/src/tolvar/GeneratedFiles/x64/GeneratedFiles/Release"
                                                          << "/src/tolvar";
        QTest::newRow("generated files, case-sensitive") << "/opt/generatedfiles/bin" << home + "/." + name;
        QTest::newRow("installed in /usr/bin") << "/usr/bin"
                                               << "/usr/share/" + name;
        // Only "/usr/bin" itself counts as installed; a folder below it falls through to the
        // hidden folder at home.
        QTest::newRow("below /usr/bin is elsewhere") << "/usr/bin/tools" << home + "/." + name;
        QTest::newRow("anywhere else: hidden folder at home") << "/opt/tolvar" << home + "/." + name;
    }

    void resourcesDir()
    {
        QFETCH(QString, applicationDir);
        QFETCH(QString, expected);
        QCOMPARE(StandardDirs::resourcesDirFor(applicationDir).path(), expected);
    }

    // Ties the version without an argument to the table above: it must give the same result as
    // passing the real program folder.
    void resourcesDirOfThisProgram()
    {
        QCOMPARE(StandardDirs::resourcesDir().path(),
                 StandardDirs::resourcesDirFor(QCoreApplication::applicationDirPath()).path());
    }
};
TOLVAR_TEST_CLASS(StandardDirsTest)

class DirUtilTest : public QObject {
    Q_OBJECT

private slots:
    // A missing source is not an error that leaves an empty destination behind.
    void absentSourceCreatesNothing()
    {
        QTemporaryDir temp;
        const QString destination = temp.filePath(QStringLiteral("copy"));
        DirUtil::copyRecursively(temp.filePath(QStringLiteral("absent")), destination);
        QVERIFY(!QFileInfo::exists(destination));
    }

    void copiesTheTreeAndKeepsExistingFiles()
    {
        QTemporaryDir temp;
        const QString source = temp.filePath(QStringLiteral("fonts"));
        QVERIFY(QDir().mkpath(source + QStringLiteral("/bold/extra")));
        QVERIFY(writeFile(source + QStringLiteral("/a.ttf"), "a"));
        QVERIFY(writeFile(source + QStringLiteral("/bold/b.ttf"), "b"));
        QVERIFY(writeFile(source + QStringLiteral("/bold/extra/c.ttf"), "c"));
        const QString destination = temp.filePath(QStringLiteral("copy"));
        QVERIFY(QDir().mkpath(destination));
        // The destination holds a file of the same name with other content, so the check for
        // "kept" shows that copying never overwrites, while the files missing there are still
        // added at every depth.
        QVERIFY(writeFile(destination + QStringLiteral("/a.ttf"), "kept"));
        DirUtil::copyRecursively(source, destination);
        QCOMPARE(readFile(destination + QStringLiteral("/a.ttf")), QByteArray("kept"));
        QCOMPARE(readFile(destination + QStringLiteral("/bold/b.ttf")), QByteArray("b"));
        QCOMPARE(readFile(destination + QStringLiteral("/bold/extra/c.ttf")), QByteArray("c"));
        // Only one level is created for the destination itself.
        DirUtil::copyRecursively(source, temp.filePath(QStringLiteral("two/levels")));
        // The parent "two" does not exist, so the copy must give up without creating it, even
        // though the source is there.
        QVERIFY(!QFileInfo::exists(temp.filePath(QStringLiteral("two"))));
    }
};
TOLVAR_TEST_CLASS(DirUtilTest)

class ObjectUtilTest : public QObject {
    Q_OBJECT

private slots:
    void writeProperty()
    {
        QTimer timer;
        // Starts at a value other than 25, so that the check after the write proves a change.
        timer.setInterval(10);
        QVERIFY(ObjectUtil::writeProperty(&timer, "interval", 25));
        QCOMPARE(timer.interval(), 25);
        // Read-only, missing, the wrong type, no object.
        QVERIFY(!ObjectUtil::writeProperty(&timer, "active", true));
        QVERIFY(!timer.isActive());
        // QObject::setProperty would add an unknown name as a dynamic property. The next check
        // makes sure that this helper does not, so a misspelt name leaves no trace.
        QVERIFY(!ObjectUtil::writeProperty(&timer, "noSuchProperty", 1));
        QVERIFY(timer.dynamicPropertyNames().isEmpty());
        // A rectangle can't be converted to a number, and the interval must keep the 25 from the
        // first write instead of dropping to a default.
        QVERIFY(!ObjectUtil::writeProperty(&timer, "interval", QVariant::fromValue(QRect(1, 2, 3, 4))));
        QCOMPARE(timer.interval(), 25);
        QVERIFY(!ObjectUtil::writeProperty(nullptr, "interval", 1));
    }

    void distributionChannel()
    {
        // The channel of the running build is Web, and the overload without an argument names that
        // one.
        QCOMPARE(DistributionChannel::channelType(), DistributionChannel::Web);
        QCOMPARE(DistributionChannel::channelName(), QStringLiteral("Web"));
        QCOMPARE(DistributionChannel::channelName(DistributionChannel::AppStore), QStringLiteral("AppStore"));
        QCOMPARE(DistributionChannel::channelName(DistributionChannel::GooglePlay), QStringLiteral("GooglePlay"));
        test_support::LogCapture log;
        // The cast makes a value that no enumerator has. The result is an empty name and one
        // critical message that ends with the number, so the log tells which value came in.
        QCOMPARE(DistributionChannel::channelName(DistributionChannel::ChannelType(7)), QString());
        const auto lines = log.matching(QStringLiteral("Unprocessed DistributionChannel::ChannelType: "));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().type, QtCriticalMsg);
        QVERIFY(lines.first().message.endsWith(QLatin1String(" 7")));
    }
};
TOLVAR_TEST_CLASS(ObjectUtilTest)

#include "tst_standard_dirs_and_objects.moc"
