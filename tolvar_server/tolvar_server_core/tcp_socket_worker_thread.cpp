#include "tolvar_server_core/tcp_socket_worker_thread.h"

#include "tolvar_server_core/tcp_socket_worker.h"
#include "vudov_core/process_cpu_count.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QVarLengthArray>
#include <QVector>

#include <memory>
#include <vector>

namespace {

// One group of threads, created together on first use and stopped with the
// application object.
template <int Group>
class WorkerThreads {
public:
    WorkerThreads()
    {
        for (int i = 0, count = TcpSocketWorkerThread::threadCount(); i < count; ++i) {
            m_owned.emplace_back(new TcpSocketWorkerThread);
            m_threads.append(m_owned.back().get());
        }
        // Static destruction comes after the execution monitor's per-thread
        // state may be gone; the threads end with the application object.
        qAddPostRoutine(&WorkerThreads::stopAll);
    }

    static WorkerThreads &instance()
    {
        static WorkerThreads threads;
        return threads;
    }

    const QList<TcpSocketWorkerThread *> &threads() const { return m_threads; }

    TcpSocketWorkerThread *randomThread() const
    {
        return m_threads.at(int(QRandomGenerator::global()->bounded(quint32(m_threads.size()))));
    }

private:
    static void stopAll()
    {
        for (TcpSocketWorkerThread *thread : instance().m_threads)
            thread->stop();
    }

    std::vector<std::unique_ptr<TcpSocketWorkerThread>> m_owned;
    QList<TcpSocketWorkerThread *> m_threads;
};

using SocketWorkerThreads = WorkerThreads<0>;
using HandshakeThreads = WorkerThreads<1>;

} // namespace

int TcpSocketWorkerThread::threadCount()
{
    // More threads than CPUs only wait for one another.
    static const int count = qMin(MaxThreadCount, ProcessCpuCount::current());
    return count;
}

TcpSocketWorkerThread::TcpSocketWorkerThread()
    : m_context(new QObject)
{
    m_context->moveToThread(this);
    setObjectName(QStringLiteral("TcpSocketWorkerThread-") + QString::number(reinterpret_cast<quintptr>(this), 16));
    start(QThread::InheritPriority);
    // Moving an object into a thread wakes the thread's event dispatcher,
    // which the thread creates itself once it runs: the workers come only
    // after it exists.
    QMetaObject::invokeMethod(
        m_context, [] {}, Qt::BlockingQueuedConnection);
}

TcpSocketWorkerThread::~TcpSocketWorkerThread()
{
    stop();
    delete m_context;
}

void TcpSocketWorkerThread::stop()
{
    if (isRunning())
        QMetaObject::invokeMethod(
            m_context, [] {}, Qt::BlockingQueuedConnection);
    quit();
    wait();
}

void TcpSocketWorkerThread::startWorker(TcpSocketWorker *worker)
{
    worker->moveToThread(this);
    QMetaObject::invokeMethod(worker, [worker] { worker->start(); });
}

const QList<TcpSocketWorkerThread *> &tcpSocketWorkerThreads()
{
    return SocketWorkerThreads::instance().threads();
}

TcpSocketWorkerThread *randomTcpSocketWorkerThread()
{
    return SocketWorkerThreads::instance().randomThread();
}

const QList<TcpSocketWorkerThread *> &handshakeThreads()
{
    return HandshakeThreads::instance().threads();
}

TcpSocketWorkerThread *randomHandshakeThread()
{
    return HandshakeThreads::instance().randomThread();
}

void moveToRandomTcpSocketWorkerThread(TcpSocketWorker *worker)
{
    randomTcpSocketWorkerThread()->startWorker(worker);
}

void sendFrameToWorkers(const QList<TcpSocketWorker *> &workers, const QByteArray &frame,
                        client_server_protocol::NetworkMessageType type)
{
    // One list per thread, found by a walk over the few threads rather than
    // through a hash that allocates per send.
    const QList<TcpSocketWorkerThread *> &threads = tcpSocketWorkerThreads();
    QVarLengthArray<QVector<QPointer<TcpSocketWorker>>, TcpSocketWorkerThread::MaxThreadCount> byThread(threads.size());
    for (TcpSocketWorker *worker : workers) {
        const int index = threads.indexOf(static_cast<TcpSocketWorkerThread *>(worker->thread()));
        if (index < 0) {
            // A thread of its own (a test's): queued to the worker alone.
            QMetaObject::invokeMethod(worker, [worker, frame, type] { worker->sendFrameToClient(frame, type); });
            continue;
        }
        if (byThread[index].isEmpty())
            byThread[index].reserve(workers.size() / threads.size() + 1);
        byThread[index].append(worker);
    }
    for (int i = 0; i < threads.size(); ++i) {
        if (byThread[i].isEmpty())
            continue;
        QMetaObject::invokeMethod(threads.at(i)->m_context, [targets = std::move(byThread[i]), frame, type] {
            for (const QPointer<TcpSocketWorker> &worker : targets) {
                if (worker)
                    worker->sendFrameToClient(frame, type);
            }
        });
    }
}
