/*
 * Plays the remote end of the control link for tests, over real TLS on the loopback address. Each
 * accepted socket is stored and gets its own input buffer; arriving bytes are cut into frames
 * there, and the parsed messages join one list shared by the connections. Tests read that list and
 * the counters, and write back through the newest socket. Arrivals are handled on the Qt event
 * loop, so a test sees nothing new until it waits in that loop.
 */
#pragma once

#include "test_support/test_ca.h"
#include "tolvar_server_control/network_message.h"
#include "vudov_core/data_frame.h"
#include "vudov_core/host_port.h"
#include "vudov_network/tcp_listener.h"
#include "vudov_network/tls_socket.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QSslSocket>

#include <memory>

namespace tolvar_server_control_test {

using MessagePointer = QSharedPointer<tolvar_server_control_protocol::NetworkMessage>;

// The control server's side on 127.0.0.1: TLS with the test CA's server
// certificate, keeping every control message that arrives, in order.
class ControlServerPeer : public QObject {
    Q_OBJECT

public:
    // Port 0: any free port.
    explicit ControlServerPeer(quint16 port = 0)
        : m_listener(HostPort(QStringLiteral("127.0.0.1"), port), test_support::TestCa::instance().serverCertificate(),
                     test_support::TestCa::instance().serverKey())
    {
        connect(&m_listener, &TcpListener::newConnection, this, &ControlServerPeer::onNewConnection);
    }

    bool isListening() const { return m_listener.isListening(); }
    HostPort hostPort() const { return HostPort(QStringLiteral("127.0.0.1"), m_listener.serverPort()); }
    // Counts the connections accepted so far, not the open ones, because closed sockets stay in
    // the list: after one reconnect it is 2.
    int connectionCount() const { return m_sockets.size(); }
    int encryptedCount() const { return m_encryptedCount; }
    TlsSocket *newest() const { return m_sockets.isEmpty() ? nullptr : m_sockets.last(); }
    const QList<MessagePointer> &messages() const { return m_messages; }
    QList<MessagePointer> messagesOf(tolvar_server_control_protocol::NetworkMessageType type) const
    {
        QList<MessagePointer> found;
        for (const MessagePointer &message : m_messages) {
            if (message->type() == type)
                found << message;
        }
        return found;
    }

    // To the newest connection.
    void send(const tolvar_server_control_protocol::NetworkMessage &message)
    {
        sendRaw(DataFrame(message.toByteArray()).toByteArray());
    }
    // newest() is null until a client has connected, so wait for that first. The bytes go out
    // without framing, which lets a test send damaged or partial frames.
    void sendRaw(const QByteArray &bytes) { newest()->write(bytes); }

private:
    void onNewConnection(QTcpSocket *tcpSocket)
    {
        auto *socket = qobject_cast<TlsSocket *>(tcpSocket);
        socket->setParent(this);
        m_sockets << socket;
        connect(socket, &TlsSocket::encrypted, this, [this] { ++m_encryptedCount; });
        connect(socket, &TlsSocket::readyRead, this, [this, socket] {
            // One buffer per socket, so the start of a frame left over from a dropped connection
            // is not joined to the bytes of the next one.
            QByteArray &buffer = m_inBuffers[socket];
            buffer += socket->readAll();
            DataFrame::takeFrames(&buffer, 8388608, [this](const DataFrame &frame) {
                // A payload that does not parse gives null and is left out of the list.
                if (auto *message = tolvar_server_control_protocol::NetworkMessage::fromByteArray(frame.data()))
                    m_messages << MessagePointer(message);
            });
        });
    }

    TcpListener m_listener;
    QList<TlsSocket *> m_sockets;
    QHash<TlsSocket *, QByteArray> m_inBuffers;
    QList<MessagePointer> m_messages;
    int m_encryptedCount = 0;
};

} // namespace tolvar_server_control_test
