#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSharedPointer>

#include "tolvar_server_core/pre_login_connection_limiter.h"
#include "tolvar_server_core/send_hold_mark.h"
#include "tolvar_server_core/tcp_socket_worker.h"

class ConnectionPool;
class QTcpSocket;

namespace client_server_protocol {
class NetworkMessage;
}

// The main-thread face of one binary-protocol client connection: owns its
// socket worker, passes on what the worker decoded and queues what is to be
// sent to it. Knows the client's protocol version (from the handshake) and
// the user session it belongs to (from the login).
//
// Until the login it is bounded: frames above the worker's pre-login limit
// drop it, and so does the login deadline, counted from its creation (the
// client's first bytes after the TLS handshake). The deadline does not cut
// a login of the connection that is being served: one that passed meanwhile
// closes the connection once the login has been answered without binding it.
class Connection : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 DefaultLoginDeadlineMs = 30000;

    // Made by its pool, which is its parent and the gate of everything sent
    // to it. The socket goes to a new worker in one of the socket-worker
    // threads; the first connection of the process starts those threads.
    // The connection holds the slot until its end; its login takes it out
    // of the caps before login.
    Connection(QTcpSocket *socket, ConnectionPool *pool, PreLoginConnectionLimiter::Slot preLoginSlot,
               qint64 pingTimeoutMs = TcpSocketWorker::DefaultPingTimeoutMs,
               qint64 logSummaryIntervalMs = LogLineBound::DefaultSummaryIntervalMs,
               qint64 loginDeadlineMs = DefaultLoginDeadlineMs);
    ~Connection() override;

    // 16 bytes from a secure random source, fixed at construction.
    const QByteArray &id() const { return m_id; }
    // -1 until the handshake sets it.
    int clientProtocolVersion() const { return m_clientProtocolVersion; }
    void setClientProtocolVersion(int clientProtocolVersion) { m_clientProtocolVersion = clientProtocolVersion; }
    // Empty until the login binds the connection.
    const QByteArray &userSessionId() const { return m_userSessionId; }
    // Binds the connection to a user session; a later login binds it to
    // another, announced first while the old id is still set. An empty id or
    // the same id again are logged and ignored. The first binding lifts the
    // pre-login bounds (ahead of what is sent to the client after it) and
    // gives back the connection's place among those not logged in.
    void setUserSessionId(const QByteArray &userSessionId);
    const QHostAddress &peerAddress() const { return m_peerAddress; }

    // Lives in its worker thread: call it there only (a blocking queued call
    // from a test, say).
    TcpSocketWorker *tcpSocketWorker() const { return m_tcpSocketWorker; }
    ConnectionPool *pool() const { return m_pool; }
    // The pool's own record of this connection in its send hold.
    SendHoldMark &sendHoldMark() { return m_sendHoldMark; }
    // Queues the close to the worker, behind what was sent before and past
    // the pool's hold; the messages sent after it are dropped.
    void closeAfterSending();

    // A login or connection set-up of this connection has been answered and
    // did not bind it: a login deadline that passed while it was served
    // closes the connection now, behind the answer. Nothing while another
    // login of the connection is still served.
    void onLoginAttemptAnswered();
    // From now on the connection may stay this long without a login, unless
    // its deadline is later already (a client registering its user, who
    // reads a mailed code first). Nothing once it is bound.
    void extendLoginDeadline(qint64 intervalMs);
    // The pool's deadline list calls it when the login deadline has come.
    void onLoginDeadline();

signals:
    void userSessionIdSet(Connection *signalSender);
    // Before a rebinding: userSessionId() is still the old one.
    void userSessionIdIsAboutToChange(Connection *signalSender);
    // The message is valid only during the emission; keep a clone().
    void networkMessage(const client_server_protocol::NetworkMessage &networkMessage, Connection *signalSender);
    void disconnectedFromHost(Connection *signalSender);
    void isAboutToBeDestroyed(Connection *connection);

public slots:
    // Both pass the pool's send gate. A copy; the caller keeps its message.
    void sendToClient(const client_server_protocol::NetworkMessage &networkMessage);
    // The message itself, owned by the pool or the worker from now on.
    void sendToClientWithDeletion(client_server_protocol::NetworkMessage *response);

private slots:
    void onNetworkMessageCreated(QSharedPointer<client_server_protocol::NetworkMessage> networkMessage);
    void onDisconnectedFromHost();

private:
    // Whether the connection's LoginQueue runs a login or has some waiting.
    bool isServingLogin() const;
    // Once per deadline.
    void logLoginDeadline();

    ConnectionPool *const m_pool;
    QByteArray m_id;
    int m_clientProtocolVersion = -1;
    QByteArray m_userSessionId;
    TcpSocketWorker *m_tcpSocketWorker;
    QHostAddress m_peerAddress;
    SendHoldMark m_sendHoldMark;
    // Marked logged in at the login, given back at the end.
    PreLoginConnectionLimiter::Slot m_preLoginSlot;
    // The interval of the deadline last set, for its log line.
    qint64 m_loginDeadlineMs;
    // The deadline has come; a login served then answers first.
    bool m_isLoginDeadlinePassed = false;
    bool m_isLoginDeadlineLogged = false;
};

Q_DECLARE_METATYPE(Connection *)
