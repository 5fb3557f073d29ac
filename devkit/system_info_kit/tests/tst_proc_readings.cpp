/*
 * Checks the parsers of Linux /proc text and the percentage formulas with fixed input, plus one
 * pass over the real files. The parsers return false for unusable text and otherwise fill the
 * structure they are given, with times in units of 100 ns and memory in bytes. The percentages
 * come from the difference of two counter sets, which cpuUseInfoBetween() takes without a running
 * worker.
 */
#include "system_info_kit/impl/cpu_use_info_worker.h"
#include "system_info_kit/impl/proc_readings.h"
#include "test_support/test_registry.h"

#include <QTest>

using namespace system_info_kit_impl;

class ProcReadingsTest : public QObject {
    Q_OBJECT

private slots:
    void systemTimes()
    {
        // user nice system idle iowait irq softirq steal guest guest_nice
        const QByteArray stat = "cpu  100 20 30 400 50 6 7 8 90 10\ncpu0 1 2 3 4 5 6 7 8 9 10\nintr 1\n";
        SystemCpuTimes times;
        QVERIFY(parseSystemTimes(stat, 100, &times));
        // 1 tick = 1/100 s = 100,000 units of 100 ns; guest time is already in user time.
        QCOMPARE(times.user, qint64(120) * 100000);
        // Waiting for I/O counts as idle: 400 + 50 = 450 ticks.
        QCOMPARE(times.idle, qint64(450) * 100000);
        // Kernel time includes idle time, as GetSystemTimes reports it, so busy time is kernel +
        // user - idle. Here it is 501 ticks.
        QCOMPARE(times.kernel, qint64(30 + 6 + 7 + 8 + 450) * 100000);
        // Ticks that are not a whole number of 100-ns units per tick.
        QVERIFY(parseSystemTimes("cpu 3 0 0 0\n", 3, &times));
        // Three ticks at 3 per second are one second. Rounding the length of a tick first would
        // give 3 * 3333333 = 9999999, so the product has to be formed before the division.
        QCOMPARE(times.user, qint64(10000000));
        QVERIFY(parseSystemTimes("cpu 1 0 0 0\n", 3, &times));
        QCOMPARE(times.user, qint64(3333333));
        // The line of a single core must not pass for the total of all cores.
        QVERIFY(!parseSystemTimes("cpu0 1 2 3 4\n", 100, &times));
        QVERIFY(!parseSystemTimes("cpu 1 2 x 4\n", 100, &times));
        QVERIFY(!parseSystemTimes("cpu 1 2\n", 100, &times));
        QVERIFY(!parseSystemTimes(QByteArray(), 100, &times));
    }

    void taskTimes_data()
    {
        QTest::addColumn<QByteArray>("stat");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("user");
        QTest::addColumn<qint64>("kernel");
        // The state S is field 3 of the stat line, and ten numbers follow it, which puts user time
        // 250 in field 14 and kernel time 75 in field 15.
        const QByteArray tail = " S 1 2 3 4 5 6 7 8 9 10 250 75 0 0 20 0 1 0 100 2000 300\n";
        QTest::newRow("plain name") << QByteArray("4711 (tolvar)" + tail) << true << qint64(250) << qint64(75);
        // The name may itself hold blanks and parentheses, so the fields count from the last
        // closing one. Counting from the first would read \"b (c)\" as fields.
        QTest::newRow("blanks and parentheses in the name")
            << QByteArray("4711 (a) b (c)" + tail) << true << qint64(250) << qint64(75);
        QTest::newRow("too short") << QByteArray("4711 (x) S 1 2 3") << false << qint64(0) << qint64(0);
        QTest::newRow("no name") << QByteArray("4711 x S") << false << qint64(0) << qint64(0);
        QTest::newRow("empty") << QByteArray() << false << qint64(0) << qint64(0);
    }

    void taskTimes()
    {
        QFETCH(QByteArray, stat);
        QFETCH(bool, ok);
        QFETCH(qint64, user);
        QFETCH(qint64, kernel);
        TaskCpuTimes times;
        QCOMPARE(parseTaskTimes(stat, 100, &times), ok);
        // After a failure just the result counts; the contents of times are not checked.
        if (ok) {
            // At 100 ticks per second, 250 ticks become 25,000,000 units, which is 2.5 s.
            QCOMPARE(times.user, user * 100000);
            QCOMPARE(times.kernel, kernel * 100000);
        }
    }

    void memoryFields()
    {
        qint64 total = 0;
        qint64 available = 0;
        QVERIFY(
            parseMemInfo("MemTotal:       16384 kB\nMemFree:  100 kB\nMemAvailable:    8192 kB\n", &total, &available));
        QCOMPARE(total, qint64(16384) * 1024);
        // Comes from MemAvailable; the MemFree figure of 100 kB is there to catch a mix-up.
        QCOMPARE(available, qint64(8192) * 1024);
        // Both fields are required, so a text without MemAvailable fails.
        QVERIFY(!parseMemInfo("MemTotal:       16384 kB\n", &total, &available));
        qint64 resident = 0;
        // VmHWM is the peak, not the current size, and stands first to catch a parser that takes
        // the wrong line.
        QVERIFY(parseResidentSet("Name:\tx\nVmHWM:\t 900 kB\nVmRSS:\t     512 kB\n", &resident));
        QCOMPARE(resident, qint64(512) * 1024);
        QVERIFY(!parseResidentSet("VmRSS:\t  many kB\n", &resident));
        QVERIFY(!parseResidentSet("Name:\tx\n", &resident));
    }

    void realFilesParse()
    {
        const qint64 ticks = clockTicksPerSecond();
        QVERIFY(ticks > 0);
        SystemCpuTimes system;
        QVERIFY(parseSystemTimes(readProcFile("/proc/stat"), ticks, &system));
        // Holds on any machine because kernel time includes idle time.
        QVERIFY(system.kernel >= system.idle && system.idle > 0);
        TaskCpuTimes process;
        QVERIFY(parseTaskTimes(readProcFile("/proc/self/stat"), ticks, &process));
        qint64 resident = 0;
        QVERIFY(parseResidentSet(readProcFile("/proc/self/status"), &resident));
        QVERIFY(resident > 0);
    }

    // The percentage formulas over two sets of counters (100-ns units).
    void percentages_data()
    {
        QTest::addColumn<QVector<qint64>>("delta"); // idle, kernel, user, process k+u, thread k+u
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("process");
        QTest::addColumn<double>("thread");
        QTest::newRow("idle machine") << QVector<qint64> {1000, 1000, 0, 0, 0} << 0.0 << 0.0 << 0.0;
        // Elapsed time is kernel + user = 1000, of which 500 is idle, so 50% is busy. The process
        // has 250 / 1000 = 25%, and the thread 50 / 250 = 20%, a share of the process and not of
        // the machine.
        QTest::newRow("half busy") << QVector<qint64> {500, 700, 300, 250, 50} << 50.0 << 25.0 << 20.0;
        QTest::newRow("main thread idle") << QVector<qint64> {0, 400, 600, 100, 0} << 100.0 << 10.0 << 0.0;
        // Nothing to divide by: the result is zeros and not a null value.
        QTest::newRow("no time passed") << QVector<qint64> {0, 0, 0, 0, 0} << 0.0 << 0.0 << 0.0;
        // Counters read a tick apart: the thread ticked, the process not yet.
        QTest::newRow("thread without process time") << QVector<qint64> {900, 1000, 0, 0, 10} << 10.0 << 0.0 << 0.0;
        // 120 units of process time in 100 elapsed would be 120%, so the result is capped at 100.
        QTest::newRow("process above the machine") << QVector<qint64> {0, 100, 0, 120, 120} << 100.0 << 100.0 << 100.0;
    }

    void percentages()
    {
        QFETCH(QVector<qint64>, delta);
        QFETCH(double, total);
        QFETCH(double, process);
        QFETCH(double, thread);
        CpuCounters previous;
        // Starting values other than zero expose a formula that uses a counter itself instead of
        // its growth.
        previous.system = {5000, 9000, 7000};
        previous.process = {300, 400};
        previous.mainThread = {100, 200};
        CpuCounters current = previous;
        current.system.idle += delta[0];
        current.system.kernel += delta[1];
        current.system.user += delta[2];
        // The process grows just in user time and the thread just in kernel time, so a formula
        // that leaves out either part fails.
        current.process.user += delta[3];
        current.mainThread.kernel += delta[4];
        const CpuUseInfo info = CpuUseInfoWorker::cpuUseInfoBetween(previous, current);
        QVERIFY(!info.isNull());
        QCOMPARE(info.totalCpuUsageInPercents(), total);
        QCOMPARE(info.cpuUsageByCurrentProcessInPercents(), process);
        QCOMPARE(info.cpuUsageByMainThreadInPercents(), thread);
    }
};

TOLVAR_TEST_CLASS(ProcReadingsTest)
#include "tst_proc_readings.moc"
