/*
 * Makes the connections, keeps them findable by id and by user session, and decides when a message
 * may go to a connection's worker. Outside a transaction messages are queued to the workers at
 * once; while one is open they gather in m_held, which the commit empties in order and a loss
 * discards, closing the connections concerned. The indexes follow the connections' own signals, so
 * a connection leaves them from within its destructor. The hold flag, the held list and the marks
 * on the connections have to change together.
 */
#include "tolvar_server_core/connection_pool.h"

#include "client_server_protocol/network_message.h"
#include "client_server_protocol/server_error_event.h"
#include "storage/transaction_events.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/impl/deadline_list.h"
#include "tolvar_server_core/tcp_socket_worker_thread.h"
#include "vudov_core/data_frame.h"

#include <QSet>
#include <QtDebug>

#include <memory>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr int MaxClientProtocolVersion = 32767;

} // namespace

const char ConnectionPool::ChangesNotSavedText[] =
    "The server could not save your last changes. Connect again to get the current state.";

ConnectionPool::ConnectionPool(QObject *parent)
    : QObject(parent)
    , m_loginDeadlines(std::make_unique<tolvar_server_core_impl::DeadlineList>(
          [](QObject *connection) { static_cast<Connection *>(connection)->onLoginDeadline(); }))
{
    m_heapTrimTimer.setSingleShot(true);
    m_heapTrimTimer.setInterval(HeapTrimDelayMs);
    connect(&m_heapTrimTimer, &QTimer::timeout, this, &ConnectionPool::trimHeap);
}

ConnectionPool::~ConnectionPool()
{
    // Their clients were told nothing of the held writes; the connections
    // close with the pool.
    m_held.clear();
    // The connections go while the indexes they leave still exist.
    const QList<Connection *> connections = m_connectionsById.values();
    // Walks a copy: each destructor signals back into this pool and removes its entry from
    // m_connectionsById, which would upset a walk over the hash itself.
    qDeleteAll(connections);
}

Connection *ConnectionPool::createConnection(QTcpSocket *socket, PreLoginConnectionLimiter::Slot slot)
{
    auto *connection =
        new Connection(socket, this, std::move(slot), m_pingTimeoutMs, m_logSummaryIntervalMs, m_loginDeadlineMs);
    m_connectionsById.insert(connection->id(), connection);
    connect(connection, &Connection::networkMessage, this, &ConnectionPool::networkMessage);
    // Deferred to the event loop, so the connection outlives the other receivers of this signal.
    connect(connection, &Connection::disconnectedFromHost, connection, &QObject::deleteLater);
    connect(connection, &Connection::userSessionIdSet, this, &ConnectionPool::onUserSessionIdSet);
    connect(connection, &Connection::userSessionIdIsAboutToChange, this,
            &ConnectionPool::onUserSessionIdIsAboutToChange);
    connect(connection, &Connection::isAboutToBeDestroyed, this, &ConnectionPool::onConnectionIsAboutToBeDestroyed);
    // Last, so that a receiver finds the connection indexed and its signals wired.
    emit connectionCreated(connection);
    return connection;
}

ConnectionList ConnectionPool::connectionsByUserSessionId(const QByteArray &userSessionId) const
{
    // QMultiHash gives the values of one key most recently inserted first.
    return ConnectionList(m_connectionsByUserSessionId.values(userSessionId));
}

void ConnectionPool::onUserSessionIdSet(Connection *signalSender)
{
    // Indexed before the signal is passed on, so that receivers can look the connection up by its
    // new session.
    m_connectionsByUserSessionId.insert(signalSender->userSessionId(), signalSender);
    emit userSessionIdSet(signalSender);
}

void ConnectionPool::onUserSessionIdIsAboutToChange(Connection *signalSender)
{
    emit connectionIsLeavingUserSession(signalSender);
    // The key is still the old id here. Left in, the entry would outlast the destructor, which
    // removes only the entry of the id held last, and point to a deleted connection.
    m_connectionsByUserSessionId.remove(signalSender->userSessionId(), signalSender);
}

void ConnectionPool::onConnectionIsAboutToBeDestroyed(Connection *connection)
{
    emit connectionIsAboutToBeDestroyed(connection);
    m_connectionsById.remove(connection->id());
    m_connectionsByUserSessionId.remove(connection->userSessionId(), connection);
    emit connectionDestroyed();
    // The timer is not restarted while it runs, so steady departures can't put the trim off; those
    // counted meanwhile are covered by the same trim.
    if (++m_goneSinceHeapTrim >= HeapTrimConnectionCount && !m_heapTrimTimer.isActive())
        m_heapTrimTimer.start();
}

void ConnectionPool::trimHeap()
{
    m_goneSinceHeapTrim = 0;
#ifdef __GLIBC__
    // Hands the free pages of every thread's arena back to the system.
    malloc_trim(0);
#endif
}

void ConnectionPool::followTransactions(TransactionEvents *transactions)
{
    if (m_transactions)
        disconnect(m_transactions, nullptr, this, nullptr);
    // No signal of the former source can end its hold any more, so what it held goes out now,
    // before the new source's state counts.
    releaseHeldMessages();
    m_transactions = transactions;
    if (transactions == nullptr)
        return;
    connect(transactions, &TransactionEvents::transactionOpened, this, &ConnectionPool::onTransactionOpened);
    connect(transactions, &TransactionEvents::transactionCommitted, this, &ConnectionPool::releaseHeldMessages);
    connect(transactions, &TransactionEvents::transactionLost, this, &ConnectionPool::dropHeldMessages);
    // A transaction already open was announced before the connections above existed, so its state
    // has to be asked for.
    m_isHoldingMessages = transactions->isTransactionOpen();
}

void ConnectionPool::send(Connection *connection, client_server_protocol::NetworkMessage *networkMessage)
{
    // A ping answer shows nothing stored, so it need not wait for the COMMIT:
    // it only keeps its place behind what is held for this connection.
    // Clients time the link with it, not the disk.
    if (!m_isHoldingMessages
        || (!connection->sendHoldMark().m_isSet
            && networkMessage->type() == client_server_protocol::NetworkMessageType::PingResponse)) {
        queueToWorker(connection, networkMessage);
        return;
    }
    HeldMessage held;
    held.recipients.append(connection);
    // The mark makes a later ping answer wait too: with an event held for A, a ping answer to A
    // queues behind it, while one to B, for whom nothing is held, goes out at once.
    connection->sendHoldMark().m_isSet = true;
    held.message.reset(networkMessage);
    m_held.push_back(std::move(held));
}

void ConnectionPool::send(const ConnectionList &connections,
                          const client_server_protocol::NetworkMessage &networkMessage)
{
    QList<TcpSocketWorker *> workers;
    HeldMessage held;
    for (Connection *connection : connections) {
        // Below 0 until the handshake.
        const int version = connection->clientProtocolVersion();
        if (version < 0 || version > MaxClientProtocolVersion)
            continue;
        if (connection->pool() != this) {
            // Handed on as a list of one, so that the other pool's own hold decides; there the
            // pool matches and the call goes no deeper.
            connection->pool()->send(ConnectionList({connection}), networkMessage);
            continue;
        }
        if (!m_isHoldingMessages) {
            if (workers.isEmpty())
                workers.reserve(connections.size());
            workers.append(connection->tcpSocketWorker());
            continue;
        }
        if (held.recipients.isEmpty())
            held.recipients.reserve(connections.size());
        held.recipients.append(connection);
        connection->sendHoldMark().m_isSet = true;
    }
    if (workers.isEmpty() && held.recipients.isEmpty())
        return;
    // Encoded and framed once for all; every worker writes the shared bytes.
    const QByteArray frame = DataFrame(networkMessage.toByteArray()).toByteArray();
    // Only one of the two lists can be filled, since the hold flag stays the same through the
    // loop; returning here loses no held recipient.
    if (!workers.isEmpty()) {
        sendFrameToWorkers(workers, frame, networkMessage.type());
        return;
    }
    // held.message stays null, which is how releaseHeldMessages tells a shared frame from a single
    // message.
    held.frame = frame;
    held.type = networkMessage.type();
    m_held.push_back(std::move(held));
}

void ConnectionPool::queueToWorker(Connection *connection, client_server_protocol::NetworkMessage *networkMessage)
{
    // Inside a functor that owns the message: a call dropped because the
    // worker is gone, or at exit, frees it too.
    std::unique_ptr<client_server_protocol::NetworkMessage> message(networkMessage);
    // Calls to one worker run in the order they are queued; the order of the released messages
    // rests on it.
    TcpSocketWorker *worker = connection->tcpSocketWorker();
    QMetaObject::invokeMethod(worker, [worker, message = std::move(message)]() mutable {
        worker->sendToClientWithDeletion(message.release());
    });
}

void ConnectionPool::clearHeldMarks(const std::vector<HeldMessage> &held)
{
    for (const HeldMessage &message : held) {
        for (const QPointer<Connection> &connection : message.recipients) {
            if (connection)
                connection->sendHoldMark().m_isSet = false;
        }
    }
}

void ConnectionPool::onTransactionOpened()
{
    m_isHoldingMessages = true;
}

void ConnectionPool::releaseHeldMessages()
{
    m_isHoldingMessages = false;
    // Taken first: a send made while releasing goes straight out, behind
    // the released ones.
    std::vector<HeldMessage> held;
    held.swap(m_held);
    clearHeldMarks(held);
    for (HeldMessage &message : held) {
        if (message.message) {
            // A single message has exactly one recipient. If that is gone, the message is freed
            // with the local list.
            if (Connection *connection = message.recipients.first())
                queueToWorker(connection, message.message.release());
            continue;
        }
        QList<TcpSocketWorker *> workers;
        workers.reserve(message.recipients.size());
        for (const QPointer<Connection> &connection : message.recipients) {
            if (connection)
                workers.append(connection->tcpSocketWorker());
        }
        if (!workers.isEmpty())
            sendFrameToWorkers(workers, message.frame, message.type);
    }
}

void ConnectionPool::dropHeldMessages()
{
    m_isHoldingMessages = false;
    std::vector<HeldMessage> held;
    held.swap(m_held);
    clearHeldMarks(held);
    // The list keeps the order, the set skips repeats: with messages held for A, B and A again,
    // told becomes A, B, and each gets one error and one close.
    QList<Connection *> told;
    QSet<Connection *> seen;
    for (const HeldMessage &message : held) {
        for (const QPointer<Connection> &connection : message.recipients) {
            if (connection && !seen.contains(connection)) {
                seen.insert(connection);
                told.append(connection);
            }
        }
    }
    if (told.isEmpty())
        return;
    qCritical() << "The transaction was lost; dropped" << int(held.size()) << "messages and closing" << told.size()
                << "connections";
    for (Connection *connection : told) {
        // Straight to the worker, and before the close, which lets through what was queued ahead
        // of it and drops what follows.
        queueToWorker(connection, new client_server_protocol::ServerErrorEvent(QLatin1String(ChangesNotSavedText)));
        connection->closeAfterSending();
    }
}
