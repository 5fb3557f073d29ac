/*
 * Tests the processor model and process name parsers on fixed text, then checks CpuInfo and OsInfo
 * against the running machine. The data functions feed the tests of the same name row by row. One
 * test starts this program again as a child, and holdUntilStdinCloses is the child's side of it:
 * the two keep in step through the child's standard output and input.
 */
#include "system_info_kit/cpu_info.h"
#include "system_info_kit/impl/proc_readings.h"
#include "system_info_kit/os_info.h"
#include "test_support/test_registry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTest>

#include <cstdio>

using namespace system_info_kit_impl;

class CpuOsInfoTest : public QObject {
    Q_OBJECT

private slots:
    void cpuModelName_data()
    {
        QTest::addColumn<QByteArray>("cpuInfo");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("name");
        // The second processor has another name, so the row fails if a later line wins over the
        // first.
        QTest::newRow("x86, first processor")
            << QByteArray("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n\n"
                          "processor\t: 1\nmodel name\t: Other\n")
            << true << QStringLiteral("Intel(R) Xeon(R) CPU @ 2.20GHz");
        // The key has a blank before its colon and the value one at its end; both are trimmed, and
        // the second colon stays in the name.
        QTest::newRow("colon in the name") << QByteArray("model name : A: B \n") << true << QStringLiteral("A: B");
        QTest::newRow("arm, none") << QByteArray("processor\t: 0\nBogoMIPS\t: 48.00\nCPU part\t: 0xd08\n") << false
                                   << QString();
        // Neither "model names" nor "model" equals the key, so a prefix match would fail here.
        QTest::newRow("similar key") << QByteArray("model names\t: x\nmodel\t: 85\n") << false << QString();
        QTest::newRow("empty") << QByteArray() << false << QString();
    }

    void cpuModelName()
    {
        QFETCH(QByteArray, cpuInfo);
        QFETCH(bool, found);
        QFETCH(QString, name);
        QString actual;
        QCOMPARE(parseCpuModelName(cpuInfo, &actual), found);
        // Also checked when nothing is found: the parser must then leave the output untouched,
        // which is empty here.
        QCOMPARE(actual, name);
    }

    void current()
    {
        QString name;
        const bool hasModelName = parseCpuModelName(readProcFile(QStringLiteral("/proc/cpuinfo")), &name);
        const CpuInfo cpu = CpuInfo::current();
        // The expected value is built from the same file, so the test holds on any processor, with
        // or without a model name.
        QCOMPARE(cpu.toString(), hasModelName ? CpuInfo(name, false).toString() : CpuInfo().toString());
        if (!hasModelName)
            QSKIP("this processor's /proc/cpuinfo has no model name");
        QVERIFY(!cpu.isNull());
        QVERIFY(!cpu.name().isEmpty());

        const OsInfo os = OsInfo::current();
        QVERIFY(!os.isNull());
        QCOMPARE(os.name(), QSysInfo::prettyProductName());
        QVERIFY(os.processes().size() > 1);
        QCOMPARE(parseProcessName("tolvar_server\n"), QStringLiteral("tolvar_server"));
    }

    void processName_data()
    {
        QTest::addColumn<QByteArray>("exe");
        QTest::addColumn<QByteArray>("cmdline");
        QTest::addColumn<QByteArray>("comm");
        QTest::addColumn<QString>("name");
        // QByteArrayLiteral keeps the NULs inside the text; a QByteArray made from a plain char
        // pointer would end at the first. The comm value is cut to 15 characters, so taking it
        // instead of the exe target would show.
        QTest::newRow("executable") << QByteArray("/opt/tolvar/bin/tolvar_server_app")
                                    << QByteArrayLiteral("./tolvar_server_app\0--listen\0")
                                    << QByteArray("tolvar_server_a\n") << QStringLiteral("tolvar_server_app");
        QTest::newRow("replaced executable") << QByteArray("/usr/bin/tolvar_server_gui (deleted)") << QByteArray()
                                             << QByteArray("tolvar_server_g\n") << QStringLiteral("tolvar_server_gui");
        // An empty exe stands for a link that could not be read, which makes the command line the
        // next source.
        QTest::newRow("another user's: command line")
            << QByteArray() << QByteArrayLiteral("/usr/lib/systemd/systemd-journald\0")
            << QByteArray("systemd-journal\n") << QStringLiteral("systemd-journald");
        QTest::newRow("title with blanks") << QByteArray() << QByteArrayLiteral("sshd: admin@pts/0\0\0")
                                           << QByteArray("sshd\n") << QStringLiteral("sshd:");
        QTest::newRow("arguments only") << QByteArray() << QByteArrayLiteral("tolvar_server_app\0--listen\0")
                                        << QByteArray() << QStringLiteral("tolvar_server_app");
        // The comm is used as it is: its "/" does not start a file name, so the result is not
        // "0:1-events".
        QTest::newRow("kernel thread: comm") << QByteArray() << QByteArray() << QByteArray("kworker/0:1-events\n")
                                             << QStringLiteral("kworker/0:1-events");
        QTest::newRow("UTF-8") << QByteArray("/tmp/\xc3\xa4rger_mit_langem_namen") << QByteArray() << QByteArray()
                               << QStringLiteral("ärger_mit_langem_namen");
    }

    void processName()
    {
        QFETCH(QByteArray, exe);
        QFETCH(QByteArray, cmdline);
        QFETCH(QByteArray, comm);
        QFETCH(QString, name);
        // Qualified because the test method of the same name hides the function.
        QCOMPARE(system_info_kit_impl::processName(exe, cmdline, comm), name);
    }

    // A second running copy of this program appears as a second entry,
    // under its whole name, longer than the kernel's 15 characters.
    void runningCopiesAppearEach()
    {
        const QString comm = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // A shorter name would fit into comm whole, and the test could not tell whether the full
        // name was found.
        QVERIFY(comm.size() > 15);
        QVERIFY(OsInfo::current().processes().contains(comm));
        QProcess copy;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Inherited by the child alone; without it the child's test function would skip instead of
        // waiting.
        environment.insert(QStringLiteral("TOLVAR_HOLD_UNTIL_STDIN_CLOSES"), QStringLiteral("1"));
        copy.setProcessEnvironment(environment);
        copy.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("-class"), QStringLiteral("CpuOsInfoTest"), QStringLiteral("holdUntilStdinCloses")});
        QVERIFY(copy.waitForStarted());
        QByteArray seen;
        // Output may come in pieces, so it is gathered until the whole word is there. The loop
        // also ends when nothing arrives for 10 seconds or the child has exited, and the check
        // below then fails with what was seen.
        while (!seen.contains("holding\n") && copy.waitForReadyRead(10000))
            seen += copy.readAllStandardOutput();
        QVERIFY2(seen.contains("holding\n"), seen.constData());
        // Other copies may run beside it (ctest -j); at least these two do.
        QVERIFY(OsInfo::current().processes().count(comm) >= 2);
        // The child reads end of file from this and leaves its loop; until then it is sure to be
        // in the process list.
        copy.closeWriteChannel();
        QVERIFY(copy.waitForFinished(10000));
        QCOMPARE(copy.exitCode(), 0);
    }

    // The copy's part: runs only when started by the test above.
    void holdUntilStdinCloses()
    {
        if (!qEnvironmentVariableIsSet("TOLVAR_HOLD_UNTIL_STDIN_CLOSES"))
            QSKIP("the running copy's part of runningCopiesAppearEach");
        std::fputs("holding\n", stdout);
        // Standard output to a pipe is buffered, so without the flush the word would stay in the
        // child while the parent waits for it.
        std::fflush(stdout);
        // Blocks until the parent closes the pipe, or goes away, which closes it too.
        while (std::fgetc(stdin) != EOF) {}
    }
};
TOLVAR_TEST_CLASS(CpuOsInfoTest)

#include "tst_cpu_os_info.moc"
