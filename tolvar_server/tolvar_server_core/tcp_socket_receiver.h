#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

#include "tolvar_server_core/pre_login_connection_limiter.h"
#include "vudov_network/tcp_listener.h"

#include <functional>
#include <memory>

class ConnectionPool;
class PeerLogBounds;
class QTcpSocket;
class QThread;

// Takes every accepted descriptor first: a socket worker thread makes its
// socket (whose TLS handshake runs there) and decides from the first bytes,
// left unread, whether the web API (HTTP) or the connection pool (everything
// else) gets it; the socket then comes to the main thread and is handed
// over. A socket that stays silent or goes before sending is dropped, and
// so is a TLS socket whose ClientHello has not come within its own, shorter
// time. Until the hand-over the slot lets the limiter close the socket for
// a newcomer; a binary connection keeps the slot to its end, and so does an
// HTTP one, through an object that goes with its socket.
// Deletes itself when done; a child of the server, so that a server ending
// first takes it and its socket along. Lives on the main thread, which alone
// touches the slot, the pool and the web API's taker; the socket is on the
// main thread only from the hand-over on.
class TcpSocketReceiver : public QObject {
public:
    // How long a socket may stay silent before it is closed.
    static constexpr int DefaultTimeoutMs = 15000;
    // How long a TLS socket may wait for its ClientHello: a real client
    // sends it at once, and a silent socket holds a place under the caps.
    static constexpr int DefaultClientHelloTimeoutMs = 5000;
    // Takes an HTTP socket, and owns it from then on.
    using HttpRequestTaker = std::function<void(QTcpSocket *socket)>;

    // Owns the descriptor, and the socket made from it until it is handed
    // over; makeSocket runs on the worker thread. The slot goes with a
    // binary connection to the pool and with an HTTP one to the web API,
    // and is given back when the socket is dropped. A failed handshake is
    // logged within the peer's bound. The pool, the taker and the bounds
    // stay valid while the parent (the server) lives, which owns the
    // receiver and its hand-over.
    TcpSocketReceiver(qintptr socketDescriptor, TcpListener::ServerSocketMaker makeSocket,
                      ConnectionPool *connectionPool, HttpRequestTaker takeHttpRequest, PeerLogBounds *peerLogBounds,
                      QObject *parent, int timeoutMs = DefaultTimeoutMs, PreLoginConnectionLimiter::Slot slot = {},
                      int clientHelloTimeoutMs = DefaultClientHelloTimeoutMs,
                      const QHostAddress &peerAddress = QHostAddress());
    ~TcpSocketReceiver() override;

private:
    class Sniffer;
    struct HandOver;

    void onSniffed(bool isHttp);
    void onClientHelloAnswered() { m_isClientHelloAnswered = true; }
    void onSocketDisconnected();
    void onHandshakeFailed(const QString &errorText);
    void onSocketNotMade();
    void onTimeout();
    void onClientHelloTimeout();
    void onClosedForNewcomer();

    ConnectionPool *m_connectionPool;
    HttpRequestTaker m_takeHttpRequest;
    PeerLogBounds *m_peerLogBounds;
    QHostAddress m_peerAddress;
    PreLoginConnectionLimiter::Slot m_slot;
    std::shared_ptr<HandOver> m_handOver;
    // Lives on the worker thread; deleted there, at this object's end.
    Sniffer *m_sniffer;
    bool m_isDone = false;
    bool m_isClientHelloAnswered = false;
};
