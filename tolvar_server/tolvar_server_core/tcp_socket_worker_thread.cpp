#include "tolvar_server_core/tcp_socket_worker_thread.h"

#include "tolvar_server_core/tcp_socket_worker.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <memory>
#include <vector>

namespace {

class WorkerThreads {
public:
    WorkerThreads()
    {
        for (int i = 0; i < TcpSocketWorkerThread::ThreadCount; ++i) {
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

private:
    static void stopAll()
    {
        for (TcpSocketWorkerThread *thread : instance().m_threads) {
            thread->quit();
            thread->wait();
        }
    }

    std::vector<std::unique_ptr<TcpSocketWorkerThread>> m_owned;
    QList<TcpSocketWorkerThread *> m_threads;
};

} // namespace

TcpSocketWorkerThread::TcpSocketWorkerThread()
{
    setObjectName(QStringLiteral("TcpSocketWorkerThread-")
                  + QString::number(reinterpret_cast<quintptr>(this), 16));
    start(QThread::InheritPriority);
}

TcpSocketWorkerThread::~TcpSocketWorkerThread()
{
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
    return WorkerThreads::instance().threads();
}

void moveToRandomTcpSocketWorkerThread(TcpSocketWorker *worker)
{
    const QList<TcpSocketWorkerThread *> &threads = tcpSocketWorkerThreads();
    threads.at(int(QRandomGenerator::global()->bounded(quint32(threads.size()))))->startWorker(worker);
}
