#include "test_support/test_registry.h"
#include "tolvar_server_core/password_check_pool.h"
#include "tolvar_server_core/tolvar_server.h"
#include "vudov_core/host_port.h"
#include "vudov_core/pool_task.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThreadPool>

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
};

TOLVAR_TEST_CLASS(PasswordCheckPoolTest)
#include "tst_password_check_pool.moc"
