#include "tolvar_server_core/tcp_socket_worker.h"

#include "client_server_protocol/network_message.h"
#include "client_server_protocol/network_message_type.h"
#include "tolvar_server_core/peer_log_bounds.h"
#include "vudov_core/data_frame.h"
#include "vudov_core/green_timer.h"
#include "vudov_network/tls_socket_face.h"

#include <QTcpSocket>
#include <QVector>
#include <QtDebug>
#include <QtEndian>

#include <memory>

using client_server_protocol::NetworkMessage;

namespace {

// readAll() hands over its ring chunk with its capacity reserved (16 KiB or
// the read's size), which a drained QByteArray keeps: copied into a tight
// one, a small remainder costs its own size only.
void releaseIdleCapacity(QByteArray *buffer)
{
    if (buffer->capacity() <= TcpSocketWorker::IdleBufferCapacity
        || buffer->size() > TcpSocketWorker::IdleBufferCapacity)
        return;
    if (buffer->isEmpty())
        *buffer = QByteArray();
    else
        *buffer = QByteArray(buffer->constData(), buffer->size());
}

} // namespace

static_assert(TcpSocketWorker::KeptRemainderWithoutSignature == DataFrame::SignatureSize - 1,
              "a signature that straddles two reads keeps all but one of its bytes");

TcpSocketWorker::TcpSocketWorker(QTcpSocket *socket, qint64 pingTimeoutMs, qint64 flushRetryIntervalMs,
                                 qint64 logSummaryIntervalMs)
    : m_socket(socket)
    , m_pingTimeoutMs(pingTimeoutMs)
    , m_flushRetryIntervalMs(flushRetryIntervalMs)
    , m_framingErrorLog(this, QStringLiteral("Framing errors of this connection"), LogLineBound::DefaultFirstLineCount,
                        logSummaryIntervalMs)
    , m_receivedMessageRefusalLog(this, QStringLiteral("Refused messages from this connection"),
                                  LogLineBound::DefaultFirstLineCount, logSummaryIntervalMs)
    , m_sentMessageRefusalLog(this, QStringLiteral("Refused messages to this connection"),
                              LogLineBound::DefaultFirstLineCount, logSummaryIntervalMs)
{
    m_socket->setParent(this);
}

TcpSocketWorker::~TcpSocketWorker()
{
    // A connection ended by the server (a logout ends its session, and the
    // session its connections) still hands its last replies to the kernel;
    // the socket's own end would otherwise drop what it had not written yet.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (!m_outBuffer.isEmpty())
        m_socket->write(m_outBuffer);
    m_socket->flush();
}

void TcpSocketWorker::start()
{
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_pingTimer = new GreenTimer(this);
    m_pingTimer->setInterval(m_pingTimeoutMs);
    m_pingTimer->setSingleShot(true);
    connect(m_pingTimer, &GreenTimer::timeout, this, &TcpSocketWorker::onPingTimeout);
    m_pingTimer->start();
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpSocketWorker::onSocketReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &TcpSocketWorker::onSocketDisconnectedFromHost);
    // The bytes that reached the socket before this thread took it over (the
    // client's first request among them) announce themselves no more. Read
    // in the next turn, not at a green timer's tick: that would hold every
    // new connection's first request up to 150 ms.
    QMetaObject::invokeMethod(this, &TcpSocketWorker::onFirstRead, Qt::QueuedConnection);
}

void TcpSocketWorker::onFirstRead()
{
    onSocketReadyRead();
    // A client that sent and closed before the worker started reported its
    // disconnection to nobody; without this its connection would stay.
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        onSocketDisconnectedFromHost();
}

void TcpSocketWorker::startOneShotGreenTimer(void (TcpSocketWorker::*function)(), qint64 intervalMs)
{
    auto *timer = new GreenTimer(this);
    connect(timer, &GreenTimer::timeout, this, function);
    connect(timer, &GreenTimer::timeout, timer, &QObject::deleteLater);
    timer->setInterval(intervalMs);
    timer->setSingleShot(true);
    timer->start();
}

void TcpSocketWorker::onSocketReadyRead()
{
    m_pingTimer->start();
    // The bytes wait in the socket, which takes no more than its read
    // buffer's size meanwhile.
    if (m_isLoginAnswerPending)
        return;
    m_inBuffer.append(m_socket->readAll());
    takeFrames();
}

void TcpSocketWorker::takeFrames()
{
    // Frames are read in place and the consumed prefix is dropped once, so a
    // read of many frames costs one move of the remainder, not one per frame.
    // What the framing logs is bounded line by line, a refused message as
    // one occurrence with all its lines.
    QVector<QSharedPointer<NetworkMessage>> messages;
    qint64 oversizedLength = -1;
    int position = 0;
    m_framingErrorLog.runCountingLines([&] {
        while (!m_isLoginAnswerPending) {
            const bool isBeforeLogin = m_maxFrameDataLength < MaxFrameDataLength;
            // Before the login: refused by the header, before the rest of an
            // oversized frame is waited for.
            if (isBeforeLogin) {
                oversizedLength = oversizedFrameLength(position);
                if (oversizedLength >= 0)
                    return;
            }
            const int before = position;
            const DataFrame frame = DataFrame::readFrom(m_inBuffer, &position, MaxFrameDataLength);
            if (frame.isNull()) {
                if (position == before)
                    return;
                continue;
            }
            m_receivedMessageRefusalLog.runOneOccurrence([&] {
                QSharedPointer<NetworkMessage> message(NetworkMessage::createFromByteArray(frame.data()));
                if (message.isNull()) {
                    qCritical() << "Cannot create NetworkMessage from DataFrame.";
                    return true;
                }
                messages.append(message);
                if (isBeforeLogin
                    && (message->type() == client_server_protocol::NetworkMessageType::LoginRequest
                        || message->type() == client_server_protocol::NetworkMessageType::InitConnectionRequest)) {
                    m_isLoginAnswerPending = true;
                    m_socket->setReadBufferSize(MaxUnreadBytesWhileLoginPending);
                }
                return false;
            });
        }
    });
    if (oversizedLength >= 0) {
        // Once per connection, and a peer may reconnect in a loop.
        const qint64 limit = m_maxFrameDataLength;
        PeerLogBounds::log(m_socket->peerAddress(), PeerLogBounds::PreLoginFrameRefusal, [oversizedLength, limit] {
            qWarning().noquote() << QStringLiteral("Refused a frame of %1 bytes before login (the limit is %2 "
                                                   "bytes); closing the connection.")
                                        .arg(oversizedLength)
                                        .arg(limit);
        });
        abortConnection();
        return;
    }
    m_inBuffer.remove(0, position);
    releaseIdleCapacity(&m_inBuffer);
    // Outside the bounds: what the receivers log is theirs.
    for (const QSharedPointer<NetworkMessage> &message : messages)
        emit networkMessageCreated(message);
}

qint64 TcpSocketWorker::oversizedFrameLength(int position) const
{
    // The frame reader goes past garbage to the next signature too.
    static const QByteArray signature = QByteArray::fromRawData(DataFrame::Signature, DataFrame::SignatureSize);
    const int found = m_inBuffer.indexOf(signature, position);
    if (found < 0 || m_inBuffer.size() - found < DataFrame::HeaderSize)
        return -1;
    const qint32 length = qFromLittleEndian<qint32>(m_inBuffer.constData() + found + DataFrame::SignatureSize);
    return length > m_maxFrameDataLength ? length : -1;
}

void TcpSocketWorker::onAnswerSent(client_server_protocol::NetworkMessageType type)
{
    if (!m_isLoginAnswerPending
        || (type != client_server_protocol::NetworkMessageType::LoginResponse
            && type != client_server_protocol::NetworkMessageType::InitConnectionResponse))
        return;
    m_isLoginAnswerPending = false;
    m_socket->setReadBufferSize(0);
    // What waited behind it, by the limit the answer left.
    m_inBuffer.append(m_socket->readAll());
    takeFrames();
}

void TcpSocketWorker::abortConnection()
{
    m_socket->abort();
    m_inBuffer.clear();
    m_outBuffer.clear();
}

void TcpSocketWorker::abortUnlessLoginAnswerPending()
{
    if (!m_isLoginAnswerPending)
        abortConnection();
}

qint64 TcpSocketWorker::pendingOutputBytes() const
{
    qint64 pending = m_outBuffer.size() + m_socket->bytesToWrite();
    // Over TLS the socket counts only what it has not encrypted yet; the
    // encrypted bytes wait in a buffer of their own.
    pending += tls_socket_face::encryptedBytesToWrite(m_socket);
    return pending;
}

void TcpSocketWorker::sendToClientWithDeletion(NetworkMessage *networkMessage)
{
    std::unique_ptr<NetworkMessage> message(networkMessage);
    const QByteArray payload = message->toByteArray();
    const client_server_protocol::NetworkMessageType type = message->type();
    message.reset();
    sendPayloadToClient(payload, type);
}

void TcpSocketWorker::sendPayloadToClient(const QByteArray &payload, client_server_protocol::NetworkMessageType type)
{
    if (admitsPayload(payload.size(), type))
        writeFrame(DataFrame(payload).toByteArray());
    onAnswerSent(type);
}

void TcpSocketWorker::sendFrameToClient(const QByteArray &frame, client_server_protocol::NetworkMessageType type)
{
    if (admitsPayload(qint64(frame.size()) - DataFrame::HeaderSize, type))
        writeFrame(frame);
    onAnswerSent(type);
}

bool TcpSocketWorker::admitsPayload(qint64 payloadSize, client_server_protocol::NetworkMessageType type)
{
    if (m_isClosing)
        return false;
    if (payloadSize > MaxFrameDataLength) {
        // No reader would take the frame; writing it would only cost the
        // client its connection.
        if (m_sentMessageRefusalLog.admit())
            qCritical().noquote() << QStringLiteral(
                                         "Refused to send networkMessage of type %1: its payload of %2 bytes "
                                         "exceeds the frame limit of %3 bytes.")
                                         .arg(type.name())
                                         .arg(payloadSize)
                                         .arg(MaxFrameDataLength);
        return false;
    }
    // The socket takes every byte into a buffer of its own, so the limit
    // counts what it still holds too; a client that never reads would
    // otherwise grow this process without bound.
    if (pendingOutputBytes() > MaxPendingOutputBytes) {
        if (m_sentMessageRefusalLog.admit())
            qCritical() << "Unable to send networkMessage to client because m_outBuffer is full.";
        return false;
    }
    return true;
}

void TcpSocketWorker::writeFrame(const QByteArray &frame)
{
    // An empty buffer shares the frame rather than copying it.
    if (m_outBuffer.isEmpty())
        m_outBuffer = frame;
    else
        m_outBuffer.append(frame);
    flushOutBuffer();
}

void TcpSocketWorker::closeAfterSending()
{
    if (m_isClosing)
        return;
    m_isClosing = true;
    flushOutBuffer();
}

void TcpSocketWorker::flushOutBuffer()
{
    // The socket has gone and its end is on its way: whatever is still sent
    // to the connection meanwhile (every session of a user that leaves
    // tells the others) is dropped, not written and logged again.
    if (m_hasWriteFailed) {
        m_outBuffer = QByteArray();
        return;
    }
    if (!m_outBuffer.isEmpty()) {
        const qint64 written = m_socket->isOpen() ? m_socket->write(m_outBuffer) : -1;
        if (written < 0) {
            m_hasWriteFailed = true;
            m_outBuffer = QByteArray();
            qCritical() << "QTcpSocket write error.";
            return;
        }
        if (written == m_outBuffer.size())
            m_outBuffer = QByteArray();
        else
            m_outBuffer.remove(0, int(written));
        if (!m_outBuffer.isEmpty()) {
            qDebug() << "Not all data has been sent to the client. Another flushOutBuffer call will be made.";
            startOneShotGreenTimer(&TcpSocketWorker::flushOutBuffer, m_flushRetryIntervalMs);
            return;
        }
    }
    // The socket writes what it holds before it closes.
    if (m_isClosing && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->disconnectFromHost();
}

void TcpSocketWorker::onPingTimeout()
{
    qDebug() << "Ping timeout.";
    abortConnection();
}

void TcpSocketWorker::onSocketDisconnectedFromHost()
{
    if (m_disconnectionReported)
        return;
    m_disconnectionReported = true;
    qDebug() << "Disconnected From Host.";
    emit disconnectedFromHost();
}
