#pragma once

#include <QObject>

#include "tolvar_server_core/pre_login_connection_limiter.h"

class QTcpSocket;
class TolvarServer;

// Takes every accepted socket first and decides from its first bytes, left
// unread, whether the web API (HTTP) or the connection pool (everything else)
// gets it; a socket that stays silent or goes before sending is dropped.
// Deletes itself when done; a child of the server, so that a server ending
// first takes it and its socket along. Main thread only.
class TcpSocketReceiver : public QObject {
public:
    // How long a socket may stay silent before it is closed.
    static constexpr int DefaultTimeoutMs = 15000;

    // Owns the socket until it is handed over. The slot goes with a binary
    // connection to the pool, and is given back when the web API takes the
    // socket or it is dropped.
    TcpSocketReceiver(QTcpSocket *socket, TolvarServer *server, int timeoutMs = DefaultTimeoutMs,
                      PreLoginConnectionLimiter::Slot slot = {});
    ~TcpSocketReceiver() override;

private:
    void onSocketReadyRead();
    void onSocketDisconnected();
    void onTimeout();

    QTcpSocket *m_socket;
    TolvarServer *m_server;
    PreLoginConnectionLimiter::Slot m_slot;
};
