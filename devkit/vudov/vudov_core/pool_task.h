#pragma once

#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

// Work off the main thread whose result comes back to an object that may be
// gone by then (a connection closed mid-derivation, an HTTP socket dropped).
//
// `work` runs on Qt's global thread pool (or the one given to runOn); `then`
// runs afterwards on the main thread, and only if `receiver` still exists
// there. `then` takes the work's
// result (nothing when the work returns void). Both are moved, never shared
// between threads: give the work copies, not references to main-thread state.
// Call from the main thread.
class PoolTask {
public:
    template <typename Work, typename Then>
    static void run(QObject *receiver, Work work, Then then, int priority = 0)
    {
        runOn(QThreadPool::globalInstance(), receiver, std::move(work), std::move(then), priority);
    }

    // As run, on `pool`. The pool must be done before the application
    // deletes its children (see mainThreadRelay).
    template <typename Work, typename Then>
    static void runOn(QThreadPool *pool, QObject *receiver, Work work, Then then, int priority = 0)
    {
        // The pointer is made and read on the main thread only; the pool thread
        // just carries the shared holder along.
        auto guard = std::make_shared<QPointer<QObject>>(receiver);
        QObject *relay = mainThreadRelay();
        auto task = [guard, relay, work = std::move(work), then = std::move(then)]() mutable {
            if constexpr (std::is_void_v<std::invoke_result_t<Work &>>) {
                work();
                QMetaObject::invokeMethod(
                    relay,
                    [guard, then = std::move(then)]() mutable {
                        if (!guard->isNull())
                            then();
                    },
                    Qt::QueuedConnection);
            } else {
                auto result = work();
                QMetaObject::invokeMethod(
                    relay,
                    [guard, then = std::move(then), result = std::move(result)]() mutable {
                        if (!guard->isNull())
                            then(std::move(result));
                    },
                    Qt::QueuedConnection);
            }
        };
        pool->start(new Runnable<decltype(task)>(std::move(task)), priority);
    }

private:
    template <typename Function>
    class Runnable : public QRunnable {
    public:
        explicit Runnable(Function function)
            : m_function(std::move(function))
        {
        }
        void run() override { m_function(); }

    private:
        Function m_function;
    };

    // A long-lived child of the application on the main thread. It outlives
    // every pool task: the application waits for the global pool to finish
    // before it deletes its children.
    static QObject *mainThreadRelay();
};
