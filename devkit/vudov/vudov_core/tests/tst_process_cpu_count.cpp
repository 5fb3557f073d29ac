/*
 * Checks how many CPUs the process may use, as worked out from a cgroup quota and from the
 * scheduler's affinity mask. The quota tests pass text or numbers straight to the parsing
 * functions, so they need no cgroup on the machine. The affinity test uses the real Linux calls
 * and changes the mask of the running thread for a moment.
 */
#include "test_support/test_registry.h"
#include "vudov_core/process_cpu_count.h"

#include <QTest>

#include <sched.h>

#include <limits>

class ProcessCpuCountTest : public QObject {
    Q_OBJECT

private slots:
    // A result of 0 means that no limit could be derived, whether the quota is absent, zero,
    // negative or malformed.
    void cgroupCpuMax_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("cpus");
        QTest::newRow("no quota") << QByteArray("max 100000\n") << 0;
        QTest::newRow("no quota, no period") << QByteArray("max") << 0;
        QTest::newRow("two CPUs") << QByteArray("200000 100000\n") << 2;
        // 150000 / 100000 is 1.5 and rounds up to 2; by the same rule a tenth of a CPU still
        // counts as one.
        QTest::newRow("one and a half: rounded up") << QByteArray("150000 100000") << 2;
        QTest::newRow("a tenth: one") << QByteArray("10000 100000") << 1;
        QTest::newRow("other period") << QByteArray("900000 50000\n") << 18;
        // A missing period counts as 100000, so 400000 gives 4.
        QTest::newRow("quota alone, default period") << QByteArray("400000") << 4;
        QTest::newRow("empty (no file)") << QByteArray() << 0;
        QTest::newRow("blank") << QByteArray(" \n") << 0;
        QTest::newRow("zero quota") << QByteArray("0 100000") << 0;
        QTest::newRow("negative quota") << QByteArray("-1 100000") << 0;
        QTest::newRow("zero period") << QByteArray("100000 0") << 0;
        QTest::newRow("not a number") << QByteArray("lots 100000") << 0;
        QTest::newRow("three fields") << QByteArray("200000 100000 7") << 0;
        // The quotient is far above the int range and must be capped, not cut down to its low
        // bits.
        QTest::newRow("huge quota: capped") << QByteArray("9223372036854775807 1") << std::numeric_limits<int>::max();
    }
    void cgroupCpuMax()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, cpus);
        QCOMPARE(ProcessCpuCount::fromCgroupCpuMax(text), cpus);
    }

    void v1Quota_data()
    {
        QTest::addColumn<qint64>("quotaUs");
        QTest::addColumn<qint64>("periodUs");
        QTest::addColumn<int>("cpus");
        QTest::newRow("unlimited (-1)") << qint64(-1) << qint64(100000) << 0;
        QTest::newRow("three CPUs") << qint64(300000) << qint64(100000) << 3;
        // A single microsecond over two full periods already rounds up to 3.
        QTest::newRow("just above two") << qint64(200001) << qint64(100000) << 3;
        QTest::newRow("no period") << qint64(300000) << qint64(0) << 0;
    }
    void v1Quota()
    {
        QFETCH(qint64, quotaUs);
        QFETCH(qint64, periodUs);
        QFETCH(int, cpus);
        QCOMPARE(ProcessCpuCount::fromQuota(quotaUs, periodUs), cpus);
    }

    // The affinity mask is the calling thread's: one CPU gives one.
    void affinityMask()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        QCOMPARE(::sched_getaffinity(0, sizeof(allowed), &allowed), 0);
        QVERIFY(ProcessCpuCount::current() >= 1);
        // An upper bound and not an equality, as a quota may bring the count below the mask.
        QVERIFY(ProcessCpuCount::current() <= CPU_COUNT(&allowed));
        int first = 0;
        // The loop ends because a running thread has at least one CPU in its mask. The first one
        // found is used since CPU 0 may not be allowed.
        while (!CPU_ISSET(first, &allowed))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        QCOMPARE(::sched_setaffinity(0, sizeof(one), &one), 0);
        const int cpus = ProcessCpuCount::current();
        // The old mask is restored before the result is compared: a failing QCOMPARE returns at
        // once and would leave the thread tied to one CPU for later tests.
        QCOMPARE(::sched_setaffinity(0, sizeof(allowed), &allowed), 0);
        QCOMPARE(cpus, 1);
    }
};

TOLVAR_TEST_CLASS(ProcessCpuCountTest)
#include "tst_process_cpu_count.moc"
