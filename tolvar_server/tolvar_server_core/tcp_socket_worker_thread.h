#pragma once

#include "execution_monitor/monitored_thread.h"

#include <QList>

class TcpSocketWorker;

// One of the four threads that do the socket work of every binary-protocol
// connection; its event loop runs under the execution monitor.
class TcpSocketWorkerThread : public MonitoredThread {
    Q_OBJECT

public:
    static constexpr int ThreadCount = 4;

    // Named "TcpSocketWorkerThread-<address in hex>" and started at once.
    TcpSocketWorkerThread();
    // Quits the event loop and waits for the thread without a time limit.
    ~TcpSocketWorkerThread() override;

    // Moves the worker (and its socket) here and queues its start.
    void startWorker(TcpSocketWorker *worker);
};

// The four threads, created together on first use (from any thread) and
// ended when the application object goes, while the execution monitor's
// per-thread state still exists; deleted at process exit.
const QList<TcpSocketWorkerThread *> &tcpSocketWorkerThreads();

// Starts the worker in a thread chosen uniformly at random, blind to load.
void moveToRandomTcpSocketWorkerThread(TcpSocketWorker *worker);
