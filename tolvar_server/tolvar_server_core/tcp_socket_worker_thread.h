#pragma once

#include "execution_monitor/monitored_thread.h"

#include <QByteArray>
#include <QList>

#include "client_server_protocol/network_message_type.h"

class TcpSocketWorker;

// One of the threads (four, or fewer when the process may run on fewer CPUs)
// that do the socket work of every binary-protocol connection; its event loop
// runs under the execution monitor.
class TcpSocketWorkerThread : public MonitoredThread {
    Q_OBJECT

public:
    static constexpr int MaxThreadCount = 4;

    // The threads of each group: MaxThreadCount, or the CPUs the process may
    // run on (ProcessCpuCount) when they are fewer.
    static int threadCount();

    // Named "TcpSocketWorkerThread-<address in hex>" and started at once.
    TcpSocketWorkerThread();
    // Stops the thread (stop()).
    ~TcpSocketWorkerThread() override;

    // Runs what was queued to the thread so far (a worker's deletion among
    // it), then quits the event loop and waits for the thread without a time
    // limit.
    void stop();

    // Moves the worker (and its socket) here and queues its start.
    void startWorker(TcpSocketWorker *worker);

private:
    friend void sendFrameToWorkers(const QList<TcpSocketWorker *> &, const QByteArray &,
                                   client_server_protocol::NetworkMessageType);
    // Lives in this thread: the context of calls queued for several of its
    // workers at once.
    QObject *m_context;
};

// The threadCount() threads, created together on first use (from any thread) and
// ended when the application object goes, while the execution monitor's
// per-thread state still exists; deleted at process exit.
const QList<TcpSocketWorkerThread *> &tcpSocketWorkerThreads();

// One of the threads, chosen uniformly at random, blind to load.
TcpSocketWorkerThread *randomTcpSocketWorkerThread();

// As many threads again, apart from the workers', for what a new connection
// costs before it is handed over: its TLS handshake (an RSA signature of
// several milliseconds) and the reading of its first bytes. A burst of new
// connections then keeps these busy, not the threads that serve the
// connections already there.
const QList<TcpSocketWorkerThread *> &handshakeThreads();
TcpSocketWorkerThread *randomHandshakeThread();

// Starts the worker in a thread chosen as randomTcpSocketWorkerThread() does.
void moveToRandomTcpSocketWorkerThread(TcpSocketWorker *worker);

// Queues sendFrameToClient to every worker with one call per worker thread
// rather than one per worker: a message for many clients costs each thread
// one wake-up, and every worker shares the one frame. Calls queued to one
// thread run in the order they were made, so every client still gets its
// messages in send order. A worker deleted before the call runs is skipped.
// From the main thread, for live workers.
void sendFrameToWorkers(const QList<TcpSocketWorker *> &workers, const QByteArray &frame,
                        client_server_protocol::NetworkMessageType type);
