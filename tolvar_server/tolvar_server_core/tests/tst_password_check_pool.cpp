#include "test_support/test_registry.h"
#include "tolvar_server_core/password_check_pool.h"
#include "tolvar_server_core/tolvar_server.h"
#include "vudov_core/host_port.h"
#include "vudov_core/pool_task.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThreadPool>

#include <sched.h>

namespace {

// Threads of this process whose kernel name is `name` (/proc/self/task/*/comm).
int threadsNamed(const QByteArray &name)
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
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
        QCOMPARE(threadsNamed(PoolThreadName), threadCount);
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
