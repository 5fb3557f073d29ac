#include "vudov_network/tcp_listener.h"

#include "vudov_network/host_address.h"
#include "vudov_network/open_file_limit.h"
#include "vudov_network/ssl_socket_logger.h"
#include "vudov_network/tls_server_context.h"
#include "vudov_network/tls_socket.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QTimer>
#include <QtDebug>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The one place where a server socket is made and its handshake started.
// Without a certificate the socket is plain; with one that cannot be used
// there is no TLS to offer, and the descriptor is closed.
QTcpSocket *makeServerSocket(qintptr socketDescriptor, bool encrypted,
                             const std::shared_ptr<TlsServerContext> &tlsContext, bool logsHandshakeFailures = true)
{
    QTcpSocket *socket = nullptr;
    TlsSocket *tlsSocket = nullptr;
    if (!encrypted) {
        socket = new QTcpSocket;
    } else {
        if (tlsContext == nullptr) {
            ::close(int(socketDescriptor));
            return nullptr;
        }
        tlsSocket = new TlsSocket(tlsContext);
        if (logsHandshakeFailures)
            new SslSocketLogger(tlsSocket);
        socket = tlsSocket;
    }
    if (!socket->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        qCritical() << "Cannot set socket descriptor: " << socketDescriptor << ".";
        // The accepted connection belongs to no socket now: close it, or
        // every such failure would leak a descriptor.
        ::close(int(socketDescriptor));
        delete socket;
        return nullptr;
    }
    if (tlsSocket != nullptr)
        tlsSocket->startServerEncryption();
    return socket;
}

QHostAddress peerAddressOf(qintptr socketDescriptor)
{
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    if (::getpeername(int(socketDescriptor), reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return QHostAddress();
    return QHostAddress(reinterpret_cast<const sockaddr *>(&address));
}

} // namespace

TcpListener::TcpListener(const HostPort &hostPort, const QSslCertificate &certificate, const QSslKey &key,
                         QObject *parent)
    : QTcpServer(parent)
    , m_encrypted(!certificate.isNull())
{
    if (m_encrypted) {
        QString errorText;
        m_tlsContext = TlsServerContext::create(certificate, key, &errorText);
        if (m_tlsContext == nullptr)
            qCritical().noquote() << QStringLiteral("Cannot use the server's certificate and key for TLS: ")
                                         + errorText;
    }
    m_acceptRetryTimer.setSingleShot(true);
    m_acceptRetryTimer.setInterval(int(AcceptRetryIntervalMs));
    connect(&m_acceptRetryTimer, &QTimer::timeout, this, &QTcpServer::resumeAccepting);
    connect(this, &QTcpServer::acceptError, this, &TcpListener::onAcceptError);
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

QList<QSslCipher> TcpListener::forwardSecretCiphers()
{
    static const QList<QSslCipher> ciphers = [] {
        QList<QSslCipher> kept;
        for (const QSslCipher &cipher : QSslConfiguration::defaultConfiguration().ciphers()) {
            const QString name = cipher.name();
            // OpenSSL's names: the TLS 1.3 suites begin with "TLS_" (kept as
            // they are), the TLS 1.2 ones name key exchange and cipher.
            const bool isTls13 = name.startsWith(QLatin1String("TLS_"));
            const bool isForwardSecretAead =
                name.startsWith(QLatin1String("ECDHE-"))
                && (name.contains(QLatin1String("-GCM-")) || name.endsWith(QLatin1String("-CHACHA20-POLY1305")));
            if (isTls13 || isForwardSecretAead)
                kept.append(cipher);
        }
        return kept;
    }();
    return ciphers;
}

void TcpListener::onAcceptError(QAbstractSocket::SocketError error)
{
    // Qt stops accepting after a failure; waiting, rather than trying at
    // once, keeps a process without descriptors from spinning.
    m_acceptRetryTimer.start();
    ++m_acceptFailuresInRow;
    ++m_unloggedAcceptFailures;
    if (m_acceptFailureLogTimer.isValid() && m_acceptFailureLogTimer.elapsed() < m_acceptFailureLogIntervalMs)
        return;
    const QString reason =
        error == QAbstractSocket::SocketResourceError
            ? QStringLiteral("out of file descriptors (open-file limit %1)").arg(OpenFileLimit::current())
            : errorString();
    qCritical().noquote() << QStringLiteral("Cannot accept connections: %1; %2 failed attempts since the last "
                                            "such line. Trying again every %3 ms.")
                                 .arg(reason)
                                 .arg(m_unloggedAcceptFailures)
                                 .arg(AcceptRetryIntervalMs);
    m_unloggedAcceptFailures = 0;
    m_acceptFailureLogTimer.start();
}

void TcpListener::incomingConnection(qintptr socketDescriptor)
{
    if (m_acceptFailuresInRow > 0) {
        qInfo().noquote()
            << QStringLiteral("Accepting connections again after %1 failed attempts.").arg(m_acceptFailuresInRow);
        m_acceptFailuresInRow = 0;
    }
    if (m_handsOutDescriptors) {
        emit newDescriptor(socketDescriptor, peerAddressOf(socketDescriptor));
        return;
    }
    if (QTcpSocket *socket = makeServerSocket(socketDescriptor, m_encrypted, m_tlsContext))
        emit newConnection(socket);
}

TcpListener::ServerSocketMaker TcpListener::serverSocketMaker(bool logsHandshakeFailures) const
{
    return [encrypted = m_encrypted, tlsContext = m_tlsContext, logsHandshakeFailures](qintptr socketDescriptor) {
        return makeServerSocket(socketDescriptor, encrypted, tlsContext, logsHandshakeFailures);
    };
}
