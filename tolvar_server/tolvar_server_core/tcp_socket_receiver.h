#pragma once

#include <QObject>

#include "tolvar_server_core/pre_login_connection_limiter.h"
#include "vudov_network/tcp_listener.h"

#include <functional>
#include <memory>

class ConnectionPool;
class QTcpSocket;
class QThread;

// Takes every accepted descriptor first: a socket worker thread makes its
// socket (whose TLS handshake runs there) and decides from the first bytes,
// left unread, whether the web API (HTTP) or the connection pool (everything
// else) gets it; the socket then comes to the main thread and is handed
// over. A socket that stays silent or goes before sending is dropped.
// Deletes itself when done; a child of the server, so that a server ending
// first takes it and its socket along. Lives on the main thread, which alone
// touches the slot, the pool and the web API's taker; the socket is on the
// main thread only from the hand-over on.
class TcpSocketReceiver : public QObject {
public:
    // How long a socket may stay silent before it is closed.
    static constexpr int DefaultTimeoutMs = 15000;
    // Takes an HTTP socket, and owns it from then on.
    using HttpRequestTaker = std::function<void(QTcpSocket *socket)>;

    // Owns the descriptor, and the socket made from it until it is handed
    // over; makeSocket runs on the worker thread. The slot goes with a
    // binary connection to the pool, and is given back when the web API
    // takes the socket or it is dropped. The pool and the taker stay valid
    // while the parent (the server) lives, which owns the receiver and its
    // hand-over.
    TcpSocketReceiver(qintptr socketDescriptor, TcpListener::ServerSocketMaker makeSocket,
                      ConnectionPool *connectionPool, HttpRequestTaker takeHttpRequest, QObject *parent,
                      int timeoutMs = DefaultTimeoutMs, PreLoginConnectionLimiter::Slot slot = {});
    ~TcpSocketReceiver() override;

private:
    class Sniffer;
    struct HandOver;

    void onSniffed(bool isHttp);
    void onSocketDisconnected();
    void onSocketNotMade();
    void onTimeout();

    ConnectionPool *m_connectionPool;
    HttpRequestTaker m_takeHttpRequest;
    PreLoginConnectionLimiter::Slot m_slot;
    std::shared_ptr<HandOver> m_handOver;
    // Lives on the worker thread; deleted there, at this object's end.
    Sniffer *m_sniffer;
    bool m_isDone = false;
};
