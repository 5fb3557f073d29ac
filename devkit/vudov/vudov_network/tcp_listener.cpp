#include "vudov_network/tcp_listener.h"

#include "vudov_network/host_address.h"
#include "vudov_network/ssl_socket_logger.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSslSocket>
#include <QTimer>
#include <QtDebug>

#include <unistd.h>

TcpListener::TcpListener(const HostPort &hostPort, const QSslCertificate &certificate, const QSslKey &key,
                         QObject *parent)
    : QTcpServer(parent)
    , m_certificate(certificate)
    , m_key(key)
{
    qDebug().noquote() << QStringLiteral("Starting listening on ") + hostPort.toText() + QStringLiteral("...");
    QHostAddress address;
    const bool isAddress = hostAddressFromText(hostPort.host(), &address);
    if (isAddress && listen(address, hostPort.port())) {
        qDebug().noquote() << QStringLiteral("Successfully bound to ")
                                  + HostPort(serverAddress().toString(), serverPort()).toText()
                                  + QStringLiteral(". Waiting for incoming connections.");
        return;
    }
    qCritical().noquote() << QStringLiteral("Cannot listen on ") + hostPort.toText()
                                 + QStringLiteral(". Error from QTcpServer: ")
                                 + (isAddress ? errorString() : QStringLiteral("The host is not an IP address."));
    // End through the normal shutdown, so that an open storage transaction is
    // committed on the way out. Queued, because an exit asked for before the
    // event loop runs (at start-up) would be lost.
    if (QCoreApplication *application = QCoreApplication::instance())
        QTimer::singleShot(0, application, [] { QCoreApplication::exit(-1); });
}

void TcpListener::incomingConnection(qintptr socketDescriptor)
{
    QTcpSocket *socket = nullptr;
    QSslSocket *sslSocket = nullptr;
    if (m_certificate.isNull()) {
        socket = new QTcpSocket;
    } else {
        sslSocket = new QSslSocket;
        new SslSocketLogger(sslSocket);
        socket = sslSocket;
    }
    if (!socket->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        qCritical() << "Cannot set socket descriptor: " << socketDescriptor << ".";
        // The accepted connection belongs to no socket now: close it, or
        // every such failure would leak a descriptor.
        ::close(int(socketDescriptor));
        socket->deleteLater();
        return;
    }
    if (sslSocket != nullptr) {
        sslSocket->setPrivateKey(m_key);
        sslSocket->setLocalCertificate(m_certificate);
        sslSocket->startServerEncryption();
    }
    emit newConnection(socket);
}
