#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

#include "tolvar_server_core/pre_login_connection_limiter.h"
#include "vudov_network/tcp_listener.h"

#include <memory>

class QTcpSocket;
class QThread;
class TolvarServer;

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
// touches the slot and the server; the socket is on the main thread only
// from the hand-over on.
class TcpSocketReceiver : public QObject {
public:
    // How long a socket may stay silent before it is closed.
    static constexpr int DefaultTimeoutMs = 15000;
    // How long a TLS socket may wait for its ClientHello: a real client
    // sends it at once, and a silent socket holds a place under the caps.
    static constexpr int DefaultClientHelloTimeoutMs = 5000;

    // Owns the descriptor, and the socket made from it until it is handed
    // over; makeSocket runs on the worker thread. The slot goes with a
    // binary connection to the pool and with an HTTP one to the web API,
    // and is given back when the socket is dropped.
    TcpSocketReceiver(qintptr socketDescriptor, TcpListener::ServerSocketMaker makeSocket, TolvarServer *server,
                      int timeoutMs = DefaultTimeoutMs, PreLoginConnectionLimiter::Slot slot = {},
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

    TolvarServer *m_server;
    QHostAddress m_peerAddress;
    PreLoginConnectionLimiter::Slot m_slot;
    std::shared_ptr<HandOver> m_handOver;
    // Lives on the worker thread; deleted there, at this object's end.
    Sniffer *m_sniffer;
    bool m_isDone = false;
    bool m_isClientHelloAnswered = false;
};
