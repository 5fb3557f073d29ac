#include "tolvar_server_core/password_check_pool.h"

#include "vudov_core/process_cpu_count.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QQueue>
#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace {

Q_GLOBAL_STATIC(QThreadPool, passwordCheckThreads)

// The checks no thread has taken yet, per peer address group, and the groups
// in the order of their next turn. Written on the main thread, taken on the
// pool's.
struct WaitingChecks {
    QMutex mutex;
    QHash<QString, QQueue<std::function<std::function<void()>()>>> byGroup;
    QQueue<QString> turns;
    int count = 0;
    int maxCount = PasswordCheckPool::DefaultMaxWaitingCount;
};

Q_GLOBAL_STATIC(WaitingChecks, waitingChecks)

// Runs at the start of the application's destructor.
void waitForPasswordChecks()
{
    passwordCheckThreads()->waitForDone();
}

// Each task holds its thread until all have started, so that the pool
// starts every one of its threads now.
void startAllThreads(QThreadPool *pool)
{
    struct Gate {
        QSemaphore started;
        QSemaphore released;
    };
    const auto gate = std::make_shared<Gate>();
    const int count = pool->maxThreadCount();
    for (int i = 0; i < count; ++i) {
        pool->start([gate] {
            PasswordCheckPool::setUpCurrentThread();
            gate->started.release();
            gate->released.acquire();
        });
    }
    gate->started.acquire(count);
    gate->released.release(count);
}

// The next group's oldest check; its group goes to the back of the turns.
// On a pool thread, one call for every check enqueued.
std::function<std::function<void()>()> takeNextCheck()
{
    WaitingChecks *waiting = waitingChecks();
    const QMutexLocker locker(&waiting->mutex);
    const QString group = waiting->turns.dequeue();
    auto found = waiting->byGroup.find(group);
    auto check = found->dequeue();
    if (found->isEmpty())
        waiting->byGroup.erase(found);
    else
        waiting->turns.enqueue(group);
    --waiting->count;
    return check;
}

} // namespace

QThreadPool *PasswordCheckPool::instance()
{
    static const bool isSetUp = [] {
        QThreadPool *pool = passwordCheckThreads();
        pool->setMaxThreadCount(maxThreadCount());
        pool->setExpiryTimeout(-1);
        startAllThreads(pool);
        if (QCoreApplication::instance() != nullptr)
            qAddPostRoutine(waitForPasswordChecks);
        return true;
    }();
    Q_UNUSED(isSetUp)
    return passwordCheckThreads();
}

int PasswordCheckPool::maxThreadCount()
{
    // The CPUs the process may run on, not the machine's: under an affinity
    // mask or a quota more threads than CPUs would keep the main thread
    // waiting for a time slice.
    static const int count = qMax(1, ProcessCpuCount::current() - 1);
    return count;
}

void PasswordCheckPool::waitForDone()
{
    // QThreadPool's wait ends its threads too: they start again at once.
    QThreadPool *pool = instance();
    pool->waitForDone();
    startAllThreads(pool);
}

int PasswordCheckPool::maxWaitingCount()
{
    WaitingChecks *waiting = waitingChecks();
    const QMutexLocker locker(&waiting->mutex);
    return waiting->maxCount;
}

void PasswordCheckPool::setMaxWaitingCount(int count)
{
    WaitingChecks *waiting = waitingChecks();
    const QMutexLocker locker(&waiting->mutex);
    waiting->maxCount = count;
}

int PasswordCheckPool::waitingCount()
{
    WaitingChecks *waiting = waitingChecks();
    const QMutexLocker locker(&waiting->mutex);
    return waiting->count;
}

bool PasswordCheckPool::enqueue(const QString &groupKey, Check check)
{
    QThreadPool *pool = instance();
    {
        WaitingChecks *waiting = waitingChecks();
        const QMutexLocker locker(&waiting->mutex);
        if (waiting->count >= waiting->maxCount)
            return false;
        auto found = waiting->byGroup.find(groupKey);
        if (found == waiting->byGroup.end()) {
            found = waiting->byGroup.insert(groupKey, {});
            waiting->turns.enqueue(groupKey);
        }
        found->enqueue(std::move(check));
        ++waiting->count;
    }
    // One task per check, each taking whichever check's turn it is when a
    // thread is free, so the pool's own first-come queue decides nothing.
    // The result comes back through the application object, which outlives
    // the pool's tasks.
    PoolTask::runOn(
        pool, QCoreApplication::instance(), [] { return takeNextCheck()(); },
        [](const std::function<void()> &answer) { answer(); });
    return true;
}
