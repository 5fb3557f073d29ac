/*
 * Checks that work handed to PoolTask runs off the main thread and that its continuation comes
 * back on the main thread with the result. Each test keeps the event loop turning while it waits,
 * because the continuation is delivered through it. The last test uses two semaphores to delete
 * the receiver while the work is still running.
 */
#include "test_support/test_registry.h"
#include "vudov_core/pool_task.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

class PoolTaskTest : public QObject {
    Q_OBJECT

private slots:
    void resultComesBackOnTheMainThread()
    {
        QObject receiver;
        QThread *workThread = nullptr;
        QThread *thenThread = nullptr;
        int got = 0;
        // A move-only result crosses the threads untouched.
        PoolTask::run(
            &receiver,
            [&workThread] {
                workThread = QThread::currentThread();
                return std::make_unique<int>(42);
            },
            [&](std::unique_ptr<int> result) {
                thenThread = QThread::currentThread();
                got = *result;
            });
        // A plain blocking wait would hang the delivery. The value is set last in the
        // continuation, so thenThread is filled once 42 is seen.
        QTRY_COMPARE(got, 42);
        QVERIFY(workThread != QThread::currentThread());
        QCOMPARE(thenThread, QThread::currentThread());
    }

    void voidWork()
    {
        QObject receiver;
        std::atomic<bool> worked {false};
        bool continued = false;
        // Work that returns nothing is followed by a continuation without parameters.
        PoolTask::run(
            &receiver, [&worked] { worked = true; }, [&] { continued = worked.load(); });
        QTRY_VERIFY(continued);
    }

    void receiverGoneMeanwhileDropsTheResult()
    {
        auto *receiver = new QObject;
        QSemaphore started;
        QSemaphore release;
        std::atomic<bool> finished {false};
        bool continued = false;
        PoolTask::run(
            receiver,
            [&] {
                started.release();
                release.acquire();
                finished = true;
                return 1;
            },
            [&](int) { continued = true; });
        // Waits until the work has begun, so the receiver is deleted during the work and not
        // before it.
        started.acquire();
        delete receiver;
        release.release();
        QTRY_VERIFY(finished.load());
        // The finished flag is set before the work returns, so seeing it is not enough: the pool
        // must be idle before the pending events are processed.
        QThreadPool::globalInstance()->waitForDone();
        // The queued continuation has had its turn and did nothing.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!continued);
    }
};

TOLVAR_TEST_CLASS(PoolTaskTest)
#include "tst_pool_task.moc"
