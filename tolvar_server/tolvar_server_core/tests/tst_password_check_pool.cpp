#include "test_support/test_registry.h"
#include "tolvar_server_core/password_check_pool.h"
#include "tolvar_server_core/tolvar_server.h"
#include "vudov_core/host_port.h"
#include "vudov_core/pool_task.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <sched.h>

namespace {

// Threads of this process whose kernel name is `name` (/proc/self/task/*/comm),
// with the nice value of each (the 19th field of its stat).
QList<int> niceValuesOfThreadsNamed(const QByteArray &name)
{
    QList<int> niceValues;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        QFile stat(tasks.filePath(task) + QStringLiteral("/stat"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        niceValues << line.mid(line.lastIndexOf(')') + 2).split(' ').value(16).toInt();
    }
    return niceValues;
}

int threadsNamed(const QByteArray &name)
{
    return niceValuesOfThreadsNamed(name).size();
}

const QByteArray PoolThreadName = QByteArrayLiteral("PasswordCheck");

} // namespace

class PasswordCheckPoolTest : public QObject {
    Q_OBJECT

private slots:
    // All threads run once the server is made, none starts on demand later,
    // and the pool lets none of them expire.
    void threadsStartWithTheServerAndStay()
    {
        QCOMPARE(threadsNamed(PoolThreadName), 0);
        TolvarServer server(HostPort(QStringLiteral("127.0.0.1"), 0), false, nullptr, nullptr);
        const int threadCount = PasswordCheckPool::maxThreadCount();
        QCOMPARE(niceValuesOfThreadsNamed(PoolThreadName),
                 QVector<int>(threadCount, PasswordCheckPool::ThreadNiceness).toList());
        QThreadPool *pool = PasswordCheckPool::instance();
        QCOMPARE(pool->maxThreadCount(), threadCount);
        QCOMPARE(pool->expiryTimeout(), -1);

        // Checks run on the threads there are: none is added.
        QObject receiver;
        int answered = 0;
        for (int i = 0; i < threadCount; ++i)
            PoolTask::runOn(
                pool, &receiver, [] {}, [&answered] { ++answered; });
        QTRY_COMPARE(answered, threadCount);
        QCOMPARE(threadsNamed(PoolThreadName), threadCount);
        QCOMPARE(pool->expiryTimeout(), -1);
        // A drain (the tests', the processor's at its end) keeps them.
        PasswordCheckPool::waitForDone();
        QCOMPARE(threadsNamed(PoolThreadName), threadCount);
    }

    // With every thread busy, a flood of one peer group waits; another
    // group's check is taken at the next free thread, before the rest of the
    // flood, which keeps its own order. Past the bound nothing is taken.
    void checksTakenInTurnsPerPeerGroup()
    {
        QThreadPool *pool = PasswordCheckPool::instance();
        const int threadCount = pool->maxThreadCount();
        // Two addresses of one IPv6 /64: one group.
        const QHostAddress flood(QStringLiteral("2001:db8:1:2::5"));
        const QHostAddress floodToo(QStringLiteral("2001:db8:1:2::6"));
        const QHostAddress other(QStringLiteral("198.51.100.7"));
        QSemaphore busy;
        QSemaphore released;
        QMutex mutex;
        QStringList taken;
        QObject receiver;
        int answered = 0;
        const auto then = [&answered](int) { ++answered; };
        const auto record = [&mutex, &taken](const QString &name) {
            return [&mutex, &taken, name] {
                const QMutexLocker locker(&mutex);
                taken << name;
                return 0;
            };
        };
        for (int i = 0; i < threadCount; ++i) {
            QVERIFY(PasswordCheckPool::run(
                flood, &receiver,
                [&] {
                    busy.release();
                    released.acquire();
                    return 0;
                },
                then));
        }
        QVERIFY(busy.tryAcquire(threadCount, 10000));
        const int floodCount = 3 * threadCount + 2;
        QStringList expected {QStringLiteral("flood 0")};
        for (int i = 0; i < floodCount; ++i) {
            const QString name = QStringLiteral("flood %1").arg(i);
            QVERIFY(PasswordCheckPool::run(i % 2 == 0 ? flood : floodToo, &receiver, record(name), then));
            if (i > 0)
                expected << name;
        }
        QVERIFY(PasswordCheckPool::run(other, &receiver, record(QStringLiteral("other")), then));
        QCOMPARE(PasswordCheckPool::waitingCount(), floodCount + 1);
        expected.insert(1, QStringLiteral("other"));

        PasswordCheckPool::setMaxWaitingCount(floodCount + 1);
        QVERIFY(!PasswordCheckPool::run(other, &receiver, record(QStringLiteral("past the bound")), then));
        PasswordCheckPool::setMaxWaitingCount(PasswordCheckPool::DefaultMaxWaitingCount);

        // One thread takes every waiting check in turn, the others still
        // held: the order is the pool's alone.
        released.release(1);
        QTRY_COMPARE(PasswordCheckPool::waitingCount(), 0);
        released.release(threadCount - 1);
        QTRY_COMPARE(answered, threadCount + floodCount + 1);
        QCOMPARE(taken, expected);
    }

    // A server allowed two CPUs of many: one password-check thread, and two
    // threads in each socket group.
    void sizedFromTheProcessCpus()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        QCOMPARE(::sched_getaffinity(0, sizeof(allowed), &allowed), 0);
        QStringList two;
        for (int cpu = 0; cpu < CPU_SETSIZE && two.size() < 2; ++cpu) {
            if (CPU_ISSET(cpu, &allowed))
                two << QString::number(cpu);
        }
        if (two.size() < 2)
            QSKIP("this process may run on one CPU only");
        QProcess probe;
        probe.start(QStringLiteral("taskset"),
                    {QStringLiteral("-c"), two.join(QLatin1Char(',')), QStringLiteral(TOLVAR_SERVER_PROBE_PATH),
                     QStringLiteral("--thread-counts")});
        QVERIFY2(probe.waitForFinished(30000), qPrintable(probe.errorString()));
        QCOMPARE(probe.exitCode(), 0);
        // Pool, socket workers, handshakes.
        QCOMPARE(QString::fromLatin1(probe.readAllStandardOutput()).trimmed(), QStringLiteral("1 2 2"));
    }
};

TOLVAR_TEST_CLASS(PasswordCheckPoolTest)
#include "tst_password_check_pool.moc"
