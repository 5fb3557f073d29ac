#pragma once

#include "vudov_core/pool_task.h"
#include "vudov_network/peer_address_group.h"

#include <QHostAddress>
#include <QString>

#include <functional>
#include <utility>

class QThreadPool;

// The threads that derive password keys for logins, over the binary protocol
// and the web API. A pool of its own: a flood of logins then queues here,
// while data-sync and chart tasks on Qt's global pool go on, and one core
// stays free for the main thread. Main thread only.
//
// Its threads start together with the server and never expire: a thread
// started on demand needs descriptors for its event wake-up, and at the
// descriptor limit (a flood of connections) that start aborts the process.
//
// Waiting checks are taken in turns per peer address group
// (PeerAddressGroup::keyOf), first come first within a group: a peer that
// keeps many connections checking delays another peer's login by one turn,
// not by its whole queue. At most maxWaitingCount() checks wait, all groups
// together.
class PasswordCheckPool {
public:
    // The pool's threads run at this nice value, below the main thread's 0:
    // in a login storm the main thread, which answers every client, then
    // gets a CPU at once instead of waiting behind the derivations, which
    // still take whatever time the CPUs have left.
    static constexpr int ThreadNiceness = 10;

    // As many as connections may be open before their login
    // (PreLoginConnectionLimiter::DefaultMaxTotal), each with one check.
    static constexpr int DefaultMaxWaitingCount = 4096;

    // Created at the first call, with maxThreadCount() threads, all started
    // before it returns, named "PasswordCheck" and at ThreadNiceness; they
    // run until the
    // application ends, which waits for them before its children go (the
    // results come back through one of them).
    static QThreadPool *instance();
    // The CPUs the process may run on (ProcessCpuCount) less one, at least 1.
    static int maxThreadCount();
    // Until every derivation started has ended; the threads stay.
    static void waitForDone();

    static int maxWaitingCount();
    static void setMaxWaitingCount(int count);
    // Checks given to run() that no thread has taken yet.
    static int waitingCount();

    // As PoolTask::runOn on this pool: `work` runs on one of its threads in
    // the turn of the peer's group, then `then` with its result on the main
    // thread, only while `receiver` exists. False, and nothing runs, when
    // maxWaitingCount() checks wait already: the caller refuses the login.
    template <typename Work, typename Then>
    static bool run(const QHostAddress &peerAddress, QObject *receiver, Work work, Then then)
    {
        // Made and read on the main thread only; the pool thread carries it.
        auto guard = std::make_shared<QPointer<QObject>>(receiver);
        return enqueue(PeerAddressGroup::keyOf(peerAddress),
                       [guard, work = std::move(work), then = std::move(then)]() mutable -> std::function<void()> {
                           return [guard, then, result = work()]() mutable {
                               if (!guard->isNull())
                                   then(std::move(result));
                           };
                       });
    }

    // Names the calling thread "PasswordCheck" and gives it ThreadNiceness
    // (Linux); each pool thread calls it as it starts.
    static void setUpCurrentThread();

private:
    // Runs on a pool thread; what it gives runs on the main thread.
    using Check = std::function<std::function<void()>()>;
    static bool enqueue(const QString &groupKey, Check check);
};
