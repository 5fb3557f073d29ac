#pragma once

#include "vudov_core/host_port.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslKey>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>

class QTcpSocket;
class TlsServerContext;

// Listens on one address from construction on and hands every accepted
// connection out through newConnection: a plain QTcpSocket, or with a
// certificate a TlsSocket whose handshake has started, made from one TLS
// context that the listener builds from the certificate once (a new
// certificate restarts the server, and so makes a new listener); over
// TLS 1.2 it offers only suites with forward secrecy and an AEAD cipher.
//
// With descriptor hand-out on, the listener makes no socket: it hands every
// accepted descriptor out through newDescriptor, and the receiver makes the
// socket (on a thread of its choice) with serverSocketMaker().
//
// A failed accept (out of file descriptors, mostly) pauses accepting; the
// listener tries again every AcceptRetryIntervalMs, so clients are served as
// soon as descriptors are free again, and logs the failures at most once per
// log interval, with their count.
class TcpListener : public QTcpServer {
    Q_OBJECT

public:
    static constexpr qint64 AcceptRetryIntervalMs = 100;
    static constexpr qint64 DefaultAcceptFailureLogIntervalMs = 60000;

    // The host is an IP address, an IPv6 address in brackets or "localhost".
    // When the address cannot be bound, logs a critical line and asks the
    // application to exit with status -1 through the normal shutdown; the
    // listener then stays closed.
    TcpListener(const HostPort &hostPort, const QSslCertificate &certificate, const QSslKey &key,
                QObject *parent = nullptr);

    // Makes the server socket for an accepted descriptor on the calling
    // thread, with no parent, and starts its handshake; null (the descriptor
    // closed, a critical line logged) when the descriptor cannot be taken.
    using ServerSocketMaker = std::function<QTcpSocket *(qintptr socketDescriptor)>;

    void setAcceptFailureLogIntervalMs(qint64 intervalMs) { m_acceptFailureLogIntervalMs = intervalMs; }
    // Off by default: newConnection then gives sockets made here.
    void setHandsOutDescriptors(bool handsOut) { m_handsOutDescriptors = handsOut; }

    // Makes sockets as this listener does; callable from any thread and
    // after the listener is gone (it shares the listener's TLS context).
    // Without logsHandshakeFailures a failed TLS handshake is left to the
    // caller to log, within whatever bound it keeps.
    ServerSocketMaker serverSocketMaker(bool logsHandshakeFailures = true) const;

    // The suites offered, out of the default configuration's ciphers: for
    // TLS 1.2 ECDHE key exchange with AES-GCM or ChaCha20-Poly1305; the
    // TLS 1.3 suites (all forward-secret AEAD) as they are.
    static QList<QSslCipher> forwardSecretCiphers();

signals:
    // The receiver owns the socket, which has no parent.
    void newConnection(QTcpSocket *socket);
    // With descriptor hand-out: the receiver owns the descriptor (and closes
    // it, through a socket or itself). The peer address is null when the
    // peer went before it could be read.
    void newDescriptor(qintptr socketDescriptor, const QHostAddress &peerAddress);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void onAcceptError(QAbstractSocket::SocketError error);

    // Null without a certificate, or when the certificate cannot be used.
    std::shared_ptr<TlsServerContext> m_tlsContext;
    bool m_encrypted = false;
    QTimer m_acceptRetryTimer;
    qint64 m_acceptFailureLogIntervalMs = DefaultAcceptFailureLogIntervalMs;
    QElapsedTimer m_acceptFailureLogTimer;
    qint64 m_unloggedAcceptFailures = 0;
    qint64 m_acceptFailuresInRow = 0;
    bool m_handsOutDescriptors = false;
};
