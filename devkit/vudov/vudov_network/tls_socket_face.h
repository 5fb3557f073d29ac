#pragma once

#include "vudov_network/tls_socket.h"

#include <QSslSocket>
#include <QTcpSocket>

// What a server-side caller asks of a connection that may be encrypted: the
// listener's TlsSocket or a QSslSocket alike.
namespace tls_socket_face {

// Whether the connection speaks TLS.
inline bool isEncryptedConnection(const QTcpSocket *socket)
{
    return qobject_cast<const TlsSocket *>(socket) != nullptr || qobject_cast<const QSslSocket *>(socket) != nullptr;
}

// Bytes the socket has encrypted and not yet handed to the kernel, apart
// from its bytesToWrite.
inline qint64 encryptedBytesToWrite(const QTcpSocket *socket)
{
    if (const auto *tlsSocket = qobject_cast<const TlsSocket *>(socket))
        return tlsSocket->encryptedBytesToWrite();
    if (const auto *sslSocket = qobject_cast<const QSslSocket *>(socket))
        return sslSocket->encryptedBytesToWrite();
    return 0;
}

// Connects the socket's encryptedBytesWritten to the receiver's slot, when
// the socket has that signal.
template <typename Receiver, typename Slot>
void connectEncryptedBytesWritten(QTcpSocket *socket, const Receiver *receiver, Slot slot)
{
    if (auto *tlsSocket = qobject_cast<TlsSocket *>(socket))
        QObject::connect(tlsSocket, &TlsSocket::encryptedBytesWritten, receiver, slot);
    else if (auto *sslSocket = qobject_cast<QSslSocket *>(socket))
        QObject::connect(sslSocket, &QSslSocket::encryptedBytesWritten, receiver, slot);
}

} // namespace tls_socket_face
