#pragma once

#include "client_server_protocol/server_error_event.h"
#include "client_server_protocol/udp_crypt_key_changed_event.h"
#include "server_core_testing/session_fixture.h"
#include "tolvar_server_core/data_sync_required_event_sender.h"
#include "tolvar_server_core/engine_event_handler.h"

#include <QStringList>

namespace tolvar_server_core_test {

// One logged-in client: its session, its connection (past the handshake)
// and the loopback client at the other end.
struct Peer {
    UserSession *session = nullptr;
    Connection *connection = nullptr;
    LoopbackProtocolClient *client = nullptr;
};

// Peers bound to sessions of the fixture's users, and what each of them was
// sent, for the senders of client events.
class FanOutFixture : public SessionFixture {
public:
    EngineEventHandler *handler() const { return server().server()->findChild<EngineEventHandler *>(); }
    DataSyncRequiredEventSender *dataSync() const { return handler()->dataSyncRequiredEventSender(); }

    // Sends the data-sync events still waiting now, so that a test starts
    // from none (the rooms made while setting up ask for some).
    void flushDataSync() const { dataSync()->onService(); }

    // A session of the user on a new client; a null client when it failed.
    Peer connectPeer(qint64 userId, ClientOsType clientOsType = ClientOsType::Windows,
                     const QString &clientDeviceToken = QString())
    {
        Peer peer;
        peer.session = pool()->createUserSession(userId, clientOsType, clientDeviceToken, false);
        peer.connection = bind(peer.session, &peer.client);
        if (peer.connection == nullptr)
            peer.client = nullptr;
        else
            peer.connection->setClientProtocolVersion(21);
        return peer;
    }

    // Every message the peer was sent since the last call, without the UDP
    // keys of new sessions, the session-info and presence announcements (their
    // own tests look at those): a marker sent after them shows that nothing is
    // still under way. Null entries stand for a marker that never came.
    static QList<QSharedPointer<client_server_protocol::NetworkMessage>> takeMessages(const Peer &peer)
    {
        const client_server_protocol::ServerErrorEvent marker(QStringLiteral("end of events"));
        const auto isMarker = [&](const QSharedPointer<client_server_protocol::NetworkMessage> &message) {
            return message->toString() == marker.toString();
        };
        peer.connection->sendToClient(marker);
        LoopbackProtocolClient::waitUntil(
            [&] { return !peer.client->messages().isEmpty() && isMarker(peer.client->messages().last()); },
            LoopbackProtocolClient::DefaultTimeoutMs);
        QList<QSharedPointer<client_server_protocol::NetworkMessage>> messages;
        for (const auto &message : peer.client->takeMessages()) {
            using client_server_protocol::NetworkMessageType;
            const NetworkMessageType type = message->type();
            if (type != NetworkMessageType::UdpCryptKeyChangedEvent
                && type != NetworkMessageType::UserSessionCreatedEvent
                && type != NetworkMessageType::UserSessionInfoUpdatedEvent
                && type != NetworkMessageType::UserSessionDeletedEvent
                && type != NetworkMessageType::PresenceStatusChangedEvent)
                messages << message;
        }
        if (messages.isEmpty() || !isMarker(messages.takeLast()))
            messages << nullptr;
        return messages;
    }
    // Their texts.
    static QStringList takeEvents(const Peer &peer)
    {
        QStringList texts;
        for (const auto &message : takeMessages(peer))
            texts << (message ? message->toString() : QStringLiteral("<marker missing>"));
        return texts;
    }
};

} // namespace tolvar_server_core_test
