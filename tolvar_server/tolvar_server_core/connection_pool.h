#pragma once

#include <QByteArray>
#include <QHash>
#include <QMultiHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>

#include <memory>
#include <vector>

#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/connection_list.h"
#include "tolvar_server_core/tcp_socket_worker.h"

class QTcpSocket;

namespace client_server_protocol {
class NetworkMessage;
}

class TransactionEvents;

namespace tolvar_server_core_impl {
class DeadlineList;
}

// Every live client connection, indexed by its id and by its user session,
// with their messages and life-cycle events passed on for the whole server.
// It makes the connections, and every message sent to them passes its send
// gate.
//
// A client is told of a write only once it is in the file: while the
// storage's transaction is open, every message the main thread sends to a
// connection of the pool is held, in send order, and released when the
// COMMIT returned. When the transaction is lost, the held messages are
// dropped and each connection they were for is told so and closed, so that
// its client reconnects and synchronises. Ping answers alone go out at once
// when nothing is held for their connection.
class ConnectionPool : public QObject {
    Q_OBJECT

public:
    // The text of the ServerErrorEvent a connection gets before it is closed
    // for a lost transaction.
    static const char ChangesNotSavedText[];
    // Once this many connections have gone, the heap is trimmed this long
    // after: the allocator keeps what their buffers freed (a never-reading
    // client holds up to the out limit) in its free lists otherwise, and the
    // process stays at its peak. The delay lets the socket workers delete
    // them first and bounds the trims to one per interval.
    static constexpr int HeapTrimConnectionCount = 50;
    static constexpr int HeapTrimDelayMs = 5000;

    explicit ConnectionPool(QObject *parent = nullptr);
    ~ConnectionPool() override;

    // Wraps the socket in a new Connection, indexes it and announces it.
    // The connection holds the slot until its end.
    Connection *createConnection(QTcpSocket *socket, PreLoginConnectionLimiter::Slot slot = {});
    // Newest binding first; empty when none.
    ConnectionList connectionsByUserSessionId(const QByteArray &userSessionId) const;
    // The newest binding alone, with no list; null when none.
    Connection *currentConnectionByUserSessionId(const QByteArray &userSessionId) const
    {
        return m_connectionsByUserSessionId.value(userSessionId, nullptr);
    }
    int connectionCount() const { return m_connectionsById.size(); }

    // The inactivity time-out of the connections created from now on.
    void setPingTimeoutMs(qint64 pingTimeoutMs) { m_pingTimeoutMs = pingTimeoutMs; }
    // The interval of the summary lines of what their clients provoked past
    // the bound, for the connections created from now on.
    void setLogSummaryIntervalMs(qint64 intervalMs) { m_logSummaryIntervalMs = intervalMs; }
    // How long the connections created from now on may stay without a login.
    void setLoginDeadlineMs(qint64 loginDeadlineMs) { m_loginDeadlineMs = loginDeadlineMs; }
    // The login deadlines of all its connections, under one timer; each
    // connection keeps its own entry.
    tolvar_server_core_impl::DeadlineList &loginDeadlines() { return *m_loginDeadlines; }

    // Holds messages while the storage's transaction is open; null stops
    // following it (what is held is released).
    void followTransactions(TransactionEvents *transactions);
    bool isHoldingMessages() const { return m_isHoldingMessages; }
    // Messages held for the connections, counted per send.
    int heldMessageCount() const { return int(m_held.size()); }

    // The send gate. The message goes to the connection's worker, or is held
    // for it until the transaction ends; the pool owns it from now on.
    void send(Connection *connection, client_server_protocol::NetworkMessage *networkMessage);
    // One message for those of the connections past their handshake, each
    // listed once: encoded and framed once (DataFrame::toByteArray), the
    // frame shared by every worker, or held. A connection of another pool
    // goes through that pool's gate.
    void send(const ConnectionList &connections, const client_server_protocol::NetworkMessage &networkMessage);

signals:
    void connectionCreated(Connection *connection);
    void userSessionIdSet(Connection *connection);
    // The connection leaves its session for another (a second login); it is
    // still indexed under the old one.
    void connectionIsLeavingUserSession(Connection *connection);
    // The connection is still in both indexes.
    void connectionIsAboutToBeDestroyed(Connection *connection);
    // The connection has left them.
    void connectionDestroyed();
    void networkMessage(const client_server_protocol::NetworkMessage &networkMessage, Connection *signalSender);

private slots:
    void onUserSessionIdSet(Connection *signalSender);
    void onUserSessionIdIsAboutToChange(Connection *signalSender);
    void onConnectionIsAboutToBeDestroyed(Connection *connection);

private:
    void onTransactionOpened();
    static void queueToWorker(Connection *connection, client_server_protocol::NetworkMessage *networkMessage);
    void releaseHeldMessages();
    void dropHeldMessages();
    void trimHeap();

    // One send: to one connection with its own message, or to several
    // sharing one encoding. Recipients gone meanwhile are skipped.
    struct HeldMessage {
        QVector<QPointer<Connection>> recipients;
        std::unique_ptr<client_server_protocol::NetworkMessage> message;
        QByteArray frame;
        client_server_protocol::NetworkMessageType type;
    };
    static void clearHeldMarks(const std::vector<HeldMessage> &held);

    QHash<QByteArray, Connection *> m_connectionsById;
    QMultiHash<QByteArray, Connection *> m_connectionsByUserSessionId;
    qint64 m_pingTimeoutMs = TcpSocketWorker::DefaultPingTimeoutMs;
    qint64 m_logSummaryIntervalMs = LogLineBound::DefaultSummaryIntervalMs;
    qint64 m_loginDeadlineMs = Connection::DefaultLoginDeadlineMs;
    QPointer<TransactionEvents> m_transactions;
    bool m_isHoldingMessages = false;
    std::vector<HeldMessage> m_held;
    int m_goneSinceHeapTrim = 0;
    QTimer m_heapTrimTimer;
    std::unique_ptr<tolvar_server_core_impl::DeadlineList> m_loginDeadlines;
};
