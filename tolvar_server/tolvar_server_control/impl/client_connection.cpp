/*
 * Keeps one encrypted socket to a server, cuts the received bytes into payloads and frames the
 * outgoing ones. start() and every retry go through renewSocket(), which replaces the socket and
 * connects without blocking; the outcome arrives in the socket's signals. Errors and disconnects
 * lead to scheduleReconnect(), which sets one timer per outage. Received bytes gather in one
 * buffer until they form frames, and unsent bytes wait in another for a timed retry.
 */
#include "tolvar_server_control/impl/client_connection.h"

#include <QAuthenticator>
#include <QDebug>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTimer>

#include "vudov_core/data_frame.h"
#include "vudov_network/network_util.h"

namespace tolvar_server_control_executor_impl {

ClientConnection::ClientConnection(const HostPort &serverHostPort, const QList<QSslCertificate> &extraCaCertificates,
                                   int reconnectDelayStepMs, int writeRetryIntervalMs, QObject *parent)
    : QObject(parent)
    , m_serverHostPort(serverHostPort)
    , m_extraCaCertificates(extraCaCertificates)
    , m_reconnectDelayStepMs(reconnectDelayStepMs)
    , m_writeRetryIntervalMs(writeRetryIntervalMs)
{
}

ClientConnection::~ClientConnection()
{
    // The socket is a child, but its signals must not reach a half-destroyed
    // connection.
    releaseSocket();
}

// The buffer is passed by pointer because taken frames are removed from it, while the rest stays
// for the next read.
QList<QByteArray> ClientConnection::takePayloads(QByteArray *inBuffer)
{
    QList<QByteArray> payloads;
    DataFrame::takeFrames(inBuffer, MaxFrameDataLength,
                          [&payloads](const DataFrame &frame) { payloads.append(frame.data()); });
    return payloads;
}

void ClientConnection::start()
{
    renewSocket();
}

// The signals are cut before the socket goes, so stopping emits no disconnectedFromServer().
void ClientConnection::stop()
{
    m_isReconnectScheduled = false;
    m_inBuffer.clear();
    releaseSocket();
}

void ClientConnection::releaseSocket()
{
    if (m_socket == nullptr)
        return;
    // Disconnecting comes first: the old socket lives on until the event loop deletes it, and its
    // late signals would otherwise be taken for those of its successor.
    disconnect(m_socket, nullptr, this, nullptr);
    // This can run inside a handler of the socket's own signal, where a direct delete would
    // destroy the object that is still emitting.
    m_socket->deleteLater();
    m_socket = nullptr;
}

void ClientConnection::renewSocket()
{
    // Cleared at the start of the attempt, so that its failure can schedule the next one.
    m_isReconnectScheduled = false;
    // Half a frame from the old connection must not be joined to the first bytes of the new one.
    m_inBuffer.clear();
    releaseSocket();
    // With an invalid address no socket is made and no retry is set; m_socket stays null, which
    // sendToServer() and flushOutBuffer() check.
    if (!m_serverHostPort.isValid()) {
        qCritical().noquote() << "Wrong params provided: m_serverHostPort=" + m_serverHostPort.toString();
        return;
    }
    m_socket = new QSslSocket(this);
    if (!m_extraCaCertificates.isEmpty()) {
        QSslConfiguration configuration = m_socket->sslConfiguration();
        // Adds to the certificates the configuration already has rather than replacing them. It
        // must be set before connecting, as the handshake uses it.
        configuration.addCaCertificates(m_extraCaCertificates);
        m_socket->setSslConfiguration(configuration);
    }
    connect(m_socket, &QSslSocket::encrypted, this, &ClientConnection::onSocketEncrypted);
    connect(m_socket, &QSslSocket::encryptedBytesWritten, this, &ClientConnection::onSocketEncryptedBytesWritten);
    connect(m_socket, &QSslSocket::modeChanged, this, &ClientConnection::onSocketModeChanged);
    connect(m_socket, &QSslSocket::peerVerifyError, this, &ClientConnection::onSocketPeerVerifyError);
    connect(m_socket, &QSslSocket::preSharedKeyAuthenticationRequired, this,
            &ClientConnection::onSocketPreSharedKeyAuthenticationRequired);
    // QSslSocket also has other members named sslErrors or overloads of it, so the signal is
    // picked by its argument type.
    connect(m_socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this,
            &ClientConnection::onSocketSslErrors);
    connect(m_socket, &QSslSocket::connected, this, &ClientConnection::onSocketConnected);
    connect(m_socket, &QSslSocket::disconnected, this, &ClientConnection::onSocketDisconnected);
    connect(m_socket, &QSslSocket::errorOccurred, this, &ClientConnection::onSocketError);
    connect(m_socket, &QSslSocket::hostFound, this, &ClientConnection::onSocketHostFound);
    connect(m_socket, &QSslSocket::proxyAuthenticationRequired, this,
            &ClientConnection::onSocketProxyAuthenticationRequired);
    connect(m_socket, &QSslSocket::stateChanged, this, &ClientConnection::onSocketStateChanged);
    connect(m_socket, &QSslSocket::readyRead, this, &ClientConnection::onSocketReadyRead);
    qDebug().noquote() << "Connecting to: " + m_serverHostPort.toText();
    m_socket->connectToHostEncrypted(m_serverHostPort.host(), m_serverHostPort.port(), QIODevice::ReadWrite,
                                     QAbstractSocket::AnyIPProtocol);
}

void ClientConnection::scheduleReconnect()
{
    // An error and the disconnect that follows it are one outage.
    if (m_isReconnectScheduled)
        return;
    m_isReconnectScheduled = true;
    // bounded() excludes its limit, so adding 1 gives 1 to MaxReconnectDelaySteps. A draw of 2
    // makes 3 steps, which is 3000 ms when a step is 1000 ms. The random spread keeps clients that
    // lost the same server from all returning at once.
    const int steps = int(QRandomGenerator::global()->bounded(MaxReconnectDelaySteps)) + 1;
    qDebug().nospace() << "Next connection attempt will occur in ~" << steps << " seconds.";
    QTimer::singleShot(steps * m_reconnectDelayStepMs, this, &ClientConnection::renewSocket);
}

void ClientConnection::sendToServer(const QByteArray &payload)
{
    if (m_socket == nullptr) {
        qCritical() << "m_socket is nullptr";
        return;
    }
    // A payload offered while there is no connection is logged and dropped, not kept for later.
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        qCritical() << "m_socket is not connected";
        return;
    }
    // New frames go behind any unsent rest, which keeps the byte order whole across partial
    // writes.
    m_outBuffer.append(DataFrame(payload).toByteArray());
    flushOutBuffer();
}

void ClientConnection::flushOutBuffer()
{
    if (m_socket == nullptr || m_outBuffer.isEmpty())
        return;
    const qint64 written = m_socket->write(m_outBuffer);
    // A failed write drops everything waiting, earlier frames included.
    if (written < 0) {
        qCritical() << "m_socket write error";
        m_outBuffer.clear();
        return;
    }
    // If 60 of 100 bytes are taken, 40 stay and are tried again after the interval; a frame sent
    // meanwhile lines up behind them.
    m_outBuffer.remove(0, int(written));
    if (!m_outBuffer.isEmpty())
        QTimer::singleShot(m_writeRetryIntervalMs, this, &ClientConnection::flushOutBuffer);
}

void ClientConnection::onSocketEncrypted()
{
}

void ClientConnection::onSocketEncryptedBytesWritten(qint64)
{
}

void ClientConnection::onSocketModeChanged(QSslSocket::SslMode)
{
}

void ClientConnection::onSocketPeerVerifyError(const QSslError &)
{
}

void ClientConnection::onSocketPreSharedKeyAuthenticationRequired(QSslPreSharedKeyAuthenticator *)
{
}

// The errors are only logged and not ignored, so Qt drops the connection when the certificate
// check fails.
void ClientConnection::onSocketSslErrors(const QList<QSslError> &errors)
{
    qDebug().noquote() << "Socket SSL errors:" << NetworkUtil::sslErrorsToString(errors);
}

void ClientConnection::onSocketConnected()
{
    qDebug().noquote() << "Socket Connected to: " + m_serverHostPort.toText();
    // Emitted at the TCP connect, before the handshake ends; QSslSocket queues what is written
    // until encryption is up.
    emit connectedToServer();
}

void ClientConnection::onSocketDisconnected()
{
    qDebug() << "Socket disconnected.";
    emit disconnectedFromServer();
    scheduleReconnect();
}

void ClientConnection::onSocketError(QAbstractSocket::SocketError error)
{
    qDebug() << "Socket Error:" << error;
    // A refused connection or failed host lookup raises an error without a disconnect, so the
    // retry must be set here too.
    scheduleReconnect();
}

void ClientConnection::onSocketHostFound()
{
    qDebug() << "Host found";
}

// The authenticator is left unfilled, so a proxy that demands credentials is not passed.
void ClientConnection::onSocketProxyAuthenticationRequired(const QNetworkProxy &, QAuthenticator *)
{
    qDebug() << "Proxy authentication required";
}

void ClientConnection::onSocketStateChanged(QAbstractSocket::SocketState state)
{
    qDebug() << "Socket state changed to" << state;
}

void ClientConnection::onSocketReadyRead()
{
    if (m_socket == nullptr) {
        qCritical() << "m_socket is nullptr";
        return;
    }
    // TCP keeps no frame borders: a read may end inside a frame, so the bytes are added to what
    // earlier reads left over.
    m_inBuffer.append(m_socket->readAll());
    // Framed first, delivered after: a handler that renews the socket
    // clears the buffer while no frame is being read from it.
    const QList<QByteArray> payloads = takePayloads(&m_inBuffer);
    // The loop runs over a local list, so payloads already taken are still delivered when a
    // handler calls stop().
    for (const QByteArray &payload : payloads)
        emit incomingMessage(payload);
}

} // namespace tolvar_server_control_executor_impl
