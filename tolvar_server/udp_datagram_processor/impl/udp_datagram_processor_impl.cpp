/*
 * Receives sealed datagrams, ties each to a session and sends the audio frames they carry to the
 * sessions the dispatcher picks, sealed anew for each. The outer list holds a session hash and a
 * sealed payload; the payload, once decrypted, holds the session id and a serialized message. The
 * order of the checks matters: the hash only selects a session, the inner id confirms it, the IV
 * is recorded, and only then are the sender address and the message used. The dispatcher and the
 * socket are children of the object, so they change threads together with it.
 */
#include "udp_datagram_processor/impl/udp_datagram_processor_impl.h"

#include "client_server_protocol/audio_frame_event.h"
#include "client_server_protocol/transmit_audio_frame_command.h"
#include "udp_datagram_processor/impl/udp_connection.h"
#include "udp_datagram_processor/impl/udp_connection_pool.h"
#include "udp_datagram_processor/impl/udp_datagram_dispatcher.h"
#include "vudov_core/arg_list.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <QtDebug>

#include <memory>

namespace udp_datagram_processor_impl {

UdpDatagramProcessorImpl::UdpDatagramProcessorImpl(const UdpRelayLimits &limits)
    : m_limits(limits)
    , m_udpConnectionPool(
          new UdpConnectionPool(limits.maxAcceptedIvCount, this, limits.decryptFailureLogSummaryIntervalMs))
    , m_udpDatagramDispatcher(new UdpDatagramDispatcher(m_udpConnectionPool, this))
    , m_udpSocket(new QUdpSocket(this))
{
    connect(m_udpSocket, &QUdpSocket::readyRead, this, &UdpDatagramProcessorImpl::onSocketReadyRead);
    connect(m_udpSocket, &QUdpSocket::errorOccurred, this, &UdpDatagramProcessorImpl::onSocketError);
}

UdpDatagramProcessorImpl::~UdpDatagramProcessorImpl() = default;

void UdpDatagramProcessorImpl::restartUdpListener(const QHostAddress &address, quint16 port)
{
    // A bound socket cannot be bound again, so a repeated call first gives up the previous port.
    m_udpSocket->close();
    if (m_udpSocket->bind(address, port, QAbstractSocket::ShareAddress))
        return;
    qCritical() << "Failed to bind UDP socket to port:" << port;
    // Queued: an exit asked for before the event loop runs would be lost.
    if (QCoreApplication *application = QCoreApplication::instance())
        QTimer::singleShot(0, application, [] { QCoreApplication::exit(1); });
}

void UdpDatagramProcessorImpl::onSocketReadyRead()
{
    // Qt does not signal readyRead again while a datagram is left unread, so the loop has to empty
    // the socket.
    while (m_udpSocket->hasPendingDatagrams())
        processDatagram(m_udpSocket->receiveDatagram());
}

void UdpDatagramProcessorImpl::processDatagram(const QNetworkDatagram &datagram)
{
    ArgList outer;
    if (!ArgList::fromByteArray(datagram.data(), &outer))
        return;
    QByteArray userSessionIdHash;
    if (!outer.getByteArray(0, &userSessionIdHash))
        return;
    // The hash arrives in clear and proves nothing; it only selects the session whose key is
    // tried.
    UdpConnection *connection = m_udpConnectionPool->udpConnectionByUserSessionIdHash(userSessionIdHash);
    if (connection == nullptr) {
        logUnknownHash();
        return;
    }
    QByteArray sealedPayload;
    if (!outer.getByteArray(1, &sealedPayload))
        return;
    ArgList inner;
    if (!ArgList::fromByteArray(connection->decrypt(sealedPayload), &inner))
        return;
    QByteArray userSessionId;
    if (!inner.getByteArray(0, &userSessionId) || userSessionId != connection->userSessionId())
        return;
    // The format has no MAC and no sequence number: without this a captured
    // datagram sent again from anywhere would move the session's address.
    switch (connection->acceptIv(sealedPayload)) {
    case SeenIvSet::Result::Inserted:
        break;
    case SeenIvSet::Result::Seen:
        return;
    case SeenIvSet::Result::Full:
        // A full set cannot record another IV, and a datagram relayed without being recorded could
        // be replayed. Fresh datagrams are therefore dropped too, with one warning instead of one
        // for each.
        if (connection->takeGuardFullWarning()) {
            qWarning().noquote() << QStringLiteral("UDP replay guard of user %1 is full (%2 datagrams under one key): "
                                                   "further datagrams dropped until the next key")
                                        .arg(connection->userId())
                                        .arg(connection->seenIvs().maxCount());
        }
        return;
    }
    // Set before the message is looked at, so a ping or a payload without a message still teaches
    // the relay where the session is.
    connection->setSenderAddress(datagram.senderAddress(), quint16(datagram.senderPort()));
    QByteArray serializedMessage;
    if (!inner.getByteArray(1, &serializedMessage))
        return;
    const std::unique_ptr<client_server_protocol::NetworkMessage> message(
        client_server_protocol::NetworkMessage::createFromByteArray(serializedMessage));
    // This type check is what makes the static_cast below valid.
    if (!message || message->type() != client_server_protocol::NetworkMessageType::TransmitAudioFrameCommand)
        return;
    relayAudioFrame(static_cast<const client_server_protocol::TransmitAudioFrameCommand &>(*message), connection,
                    datagram);
}

void UdpDatagramProcessorImpl::relayAudioFrame(const client_server_protocol::TransmitAudioFrameCommand &command,
                                               UdpConnection *sender, const QNetworkDatagram &datagram)
{
    const QVector<UdpConnection *> targets = m_udpDatagramDispatcher->relayTargets(sender);
    if (targets.isEmpty())
        return;
    // Built once, as the event is the same for every target; only the session id put before it and
    // the encryption differ.
    const QByteArray event = client_server_protocol::AudioFrameEvent(sender->userId(), sender->audioChannelId(),
                                                                     command.serializedAudioFrame())
                                 .toByteArray();
    QNetworkDatagram outgoing;
    // Frames leave from the address and port the talker's datagram arrived at. With a socket bound
    // to every address, the system would otherwise choose the source.
    outgoing.setSender(datagram.destinationAddress(), quint16(datagram.destinationPort()));
    for (UdpConnection *target : targets) {
        // A session that never sent has no address; a write there would
        // only raise a socket error for every frame.
        if (!target->isSenderAddressKnown())
            continue;
        ArgList plain;
        plain.appendByteArray(target->userSessionId());
        plain.appendByteArray(event);
        const QByteArray sealed = target->encrypt(plain.toByteArray());
        // Skips this target only; the remaining ones still get the frame.
        if (sealed.isEmpty())
            continue;
        outgoing.setData(sealed);
        outgoing.setDestination(target->senderAddress(), target->senderPort());
        m_udpSocket->writeDatagram(outgoing);
    }
}

void UdpDatagramProcessorImpl::logUnknownHash()
{
    // An invalid timer means nothing was logged yet, so the first unknown hash gets a line at
    // once. With a 200 ms interval, hits at 0, 50 and 120 ms write one line and count two; a hit
    // at 210 ms then reports 2 left out.
    if (m_unknownHashLogTimer.isValid() && m_unknownHashLogTimer.elapsed() < m_limits.unknownHashLogIntervalMs) {
        ++m_unknownHashLinesLeftOut;
        return;
    }
    if (m_unknownHashLinesLeftOut == 0) {
        qCritical() << "UdpConnection not found by userSessionIdHash";
    } else {
        qCritical().noquote() << QStringLiteral("UdpConnection not found by userSessionIdHash (%1 lines left out)")
                                     .arg(m_unknownHashLinesLeftOut);
    }
    m_unknownHashLinesLeftOut = 0;
    m_unknownHashLogTimer.start();
}

void UdpDatagramProcessorImpl::onSocketError(QAbstractSocket::SocketError socketError)
{
    qCritical() << "UdpListener socket error:" << socketError << m_udpSocket->errorString();
}

} // namespace udp_datagram_processor_impl
