#pragma once

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QObject>
#include <QtGlobal>

#include "udp_datagram_processor/udp_relay_limits.h"

class QHostAddress;
class QNetworkDatagram;
class QUdpSocket;

namespace client_server_protocol {
class TransmitAudioFrameCommand;
}

namespace udp_datagram_processor_impl {

class UdpConnection;
class UdpConnectionPool;
class UdpDatagramDispatcher;

// The relay: reads every datagram of its UDP socket, authenticates it
// against the session it names, learns the session's address from it and
// relays the audio frames it carries. Lives in the relay thread.
class UdpDatagramProcessorImpl : public QObject {
    Q_OBJECT

public:
    explicit UdpDatagramProcessorImpl(const UdpRelayLimits &limits = UdpRelayLimits());
    ~UdpDatagramProcessorImpl() override;

    UdpConnectionPool *udpConnectionPool() const { return m_udpConnectionPool; }
    UdpDatagramDispatcher *udpDatagramDispatcher() const { return m_udpDatagramDispatcher; }
    QUdpSocket *udpSocket() const { return m_udpSocket; }

    // Binds the address at the port, shared; a failure ends the
    // application's event loop with 1.
    void restartUdpListener(const QHostAddress &address, quint16 port);
    // Every failure drops the datagram without a reply.
    void processDatagram(const QNetworkDatagram &datagram);

private slots:
    void onSocketReadyRead();
    void onSocketError(QAbstractSocket::SocketError socketError);

private:
    void relayAudioFrame(const client_server_protocol::TransmitAudioFrameCommand &command, UdpConnection *sender,
                         const QNetworkDatagram &datagram);
    void logUnknownHash();

    UdpRelayLimits m_limits;
    UdpConnectionPool *m_udpConnectionPool;
    UdpDatagramDispatcher *m_udpDatagramDispatcher;
    QUdpSocket *m_udpSocket;
    QElapsedTimer m_unknownHashLogTimer;
    qint64 m_unknownHashLinesLeftOut = 0;
};

} // namespace udp_datagram_processor_impl
