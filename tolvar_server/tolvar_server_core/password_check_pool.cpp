#include "tolvar_server_core/password_check_pool.h"

#include "vudov_core/process_cpu_count.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>

#include <memory>

#include <pthread.h>

namespace {

Q_GLOBAL_STATIC(QThreadPool, passwordCheckThreads)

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
            // Seen as such in top -H and /proc/<pid>/task.
            ::pthread_setname_np(::pthread_self(), "PasswordCheck");
            gate->started.release();
            gate->released.acquire();
        });
    }
    gate->started.acquire(count);
    gate->released.release(count);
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
