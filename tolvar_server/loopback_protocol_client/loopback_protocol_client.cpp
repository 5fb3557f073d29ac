/*
 * Drives a QSslSocket as the client end of the protocol, over plain TCP or TLS. Outgoing messages
 * are wrapped in a DataFrame and written as bytes; incoming bytes gather in m_inBuffer, from which
 * onReadyRead() cuts frames, decodes them, counts them and announces them. The wait functions poll
 * the flags and counters that the socket's slots set, so they work only while the event loop runs.
 */
#include "loopback_protocol_client/loopback_protocol_client.h"

#include "client_server_protocol/network_message.h"
#include "vudov_core/data_frame.h"

#include <QCoreApplication>
#include <QSslConfiguration>
#include <QSslSocket>

using client_server_protocol::NetworkMessage;

LoopbackProtocolClient::LoopbackProtocolClient(QObject *parent)
    : QObject(parent)
    , m_socket(new QSslSocket(this))
{
    connect(m_socket, &QSslSocket::readyRead, this, &LoopbackProtocolClient::onReadyRead);
    connect(m_socket, &QSslSocket::disconnected, this, [this] {
        m_wasDisconnected = true;
        // The flag is set before the signal, so a slot that asks wasDisconnected() already gets
        // true.
        emit disconnected();
    });
}

LoopbackProtocolClient::~LoopbackProtocolClient() = default;

void LoopbackProtocolClient::connectToHost(const QString &host, quint16 port)
{
    m_isEncrypted = false;
    m_socket->connectToHost(host, port);
}

void LoopbackProtocolClient::connectToHostEncrypted(const QString &host, quint16 port,
                                                    const QList<QSslCertificate> &caCertificates,
                                                    const QString &peerName)
{
    m_isEncrypted = true;
    QSslConfiguration configuration = m_socket->sslConfiguration();
    configuration.setCaCertificates(caCertificates);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket->setSslConfiguration(configuration);
    m_socket->connectToHostEncrypted(host, port, peerName);
}

bool LoopbackProtocolClient::isConnected() const
{
    // A TLS socket reaches ConnectedState before its handshake is done, so encryption is asked for
    // separately.
    return m_socket->state() == QAbstractSocket::ConnectedState && (!m_isEncrypted || m_socket->isEncrypted());
}

bool LoopbackProtocolClient::waitForConnected(int timeoutMs)
{
    // A disconnect ends the wait early; the second isConnected() then turns that case into false.
    return waitUntil([this] { return isConnected() || m_wasDisconnected; }, timeoutMs) && isConnected();
}

bool LoopbackProtocolClient::waitForDisconnected(int timeoutMs)
{
    return waitUntil([this] { return m_wasDisconnected; }, timeoutMs);
}

bool LoopbackProtocolClient::waitForDecodedCount(qint64 count, int timeoutMs)
{
    return waitUntil([this, count] { return m_decodedCount >= count; }, timeoutMs);
}

void LoopbackProtocolClient::send(const NetworkMessage &networkMessage)
{
    sendRaw(DataFrame(networkMessage.toByteArray()).toByteArray());
}

void LoopbackProtocolClient::sendRaw(const QByteArray &bytes)
{
    m_socket->write(bytes);
}

void LoopbackProtocolClient::disconnectFromHost()
{
    m_socket->disconnectFromHost();
}

void LoopbackProtocolClient::stopReading()
{
    // Without the flag, onReadyRead() would keep emptying Qt's buffer and the socket would read
    // on.
    m_isReading = false;
    // Qt stops watching the socket once its own buffer holds this much.
    m_socket->setReadBufferSize(1);
}

QList<QSharedPointer<NetworkMessage>> LoopbackProtocolClient::takeMessages()
{
    QList<QSharedPointer<NetworkMessage>> messages;
    messages.swap(m_messages);
    return messages;
}

void LoopbackProtocolClient::onReadyRead()
{
    if (!m_isReading)
        return;
    m_inBuffer.append(m_socket->readAll());
    // A frame that is still incomplete stays in m_inBuffer until later bytes complete it.
    DataFrame::takeFrames(&m_inBuffer, MaxFrameDataLength, [this](const DataFrame &frame) {
        QSharedPointer<NetworkMessage> message(NetworkMessage::createFromByteArray(frame.data()));
        if (message.isNull()) {
            ++m_undecodedFrameCount;
            return;
        }
        ++m_decodedCount;
        if (m_keepsMessages)
            m_messages.append(message);
        // The local shared pointer keeps the message alive here even when it is not stored or a
        // slot calls takeMessages().
        emit messageDecoded(*message);
    });
}
