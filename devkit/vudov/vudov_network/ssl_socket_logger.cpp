/*
 * Turns a socket's TLS signals into debug lines and changes nothing about the connection. One
 * constructor wires three QSslSocket signals to slots, the other filters a TlsSocket's general
 * error signal.
 */
#include "vudov_network/ssl_socket_logger.h"

#include "vudov_network/tls_socket.h"

#include <QSslSocket>
#include <QtDebug>

SslSocketLogger::SslSocketLogger(QSslSocket *socket)
    : QObject(socket)
{
    connect(socket, &QSslSocket::peerVerifyError, this, &SslSocketLogger::onPeerVerifyError);
    connect(socket, &QSslSocket::preSharedKeyAuthenticationRequired, this,
            &SslSocketLogger::onPreSharedKeyAuthenticationRequired);
    // In Qt 5 sslErrors can also name a getter, so the signal is picked by its argument list.
    connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this,
            &SslSocketLogger::onSslErrors);
}

SslSocketLogger::SslSocketLogger(TlsSocket *socket)
    : QObject(socket)
{
    connect(socket, &QAbstractSocket::errorOccurred, this, [socket](QAbstractSocket::SocketError error) {
        // Other errors, such as the peer closing the connection, pass without a line.
        if (error == QAbstractSocket::SslHandshakeFailedError)
            qDebug().noquote() << socket->errorString();
    });
}

void SslSocketLogger::onPeerVerifyError(const QSslError &error)
{
    qDebug().noquote() << error.errorString();
}

void SslSocketLogger::onPreSharedKeyAuthenticationRequired(QSslPreSharedKeyAuthenticator *)
{
    qDebug() << "SslSocketLogger::onPreSharedKeyAuthenticationRequired";
}

void SslSocketLogger::onSslErrors(const QList<QSslError> &errors)
{
    for (const QSslError &error : errors)
        qDebug().noquote() << error.errorString();
}
