#pragma once

#include "client_server_protocol/handshake_request.h"
#include "client_server_protocol/init_connection_request.h"
#include "client_server_protocol/init_connection_response.h"
#include "client_server_protocol/network_message.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "processor_fixture.h"
#include "tolvar_server_core/user_session.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

// Looking at what the server relays to several clients: the messages of
// interest without the announcements that come beside them, and clients that
// did the handshake (events for many recipients skip the others).
namespace relay_test {

using processor_test::MarkerRequestId;
using processor_test::Message;
using processor_test::ProcessorFixture;

// What sessions announce about one another, and the server about changed
// data, beside what a test looks at.
inline bool isAnnouncement(const client_server_protocol::NetworkMessage &message)
{
    switch (message.type().value()) {
    case client_server_protocol::NetworkMessageType::DataSyncRequiredEvent:
    case client_server_protocol::NetworkMessageType::PresenceStatusChangedEvent:
    case client_server_protocol::NetworkMessageType::UdpCryptKeyChangedEvent:
    case client_server_protocol::NetworkMessageType::UserSessionCreatedEvent:
    case client_server_protocol::NetworkMessageType::UserSessionDeletedEvent:
    case client_server_protocol::NetworkMessageType::UserSessionInfoUpdatedEvent:
        return true;
    default:
        return false;
    }
}

inline QStringList textsWithoutAnnouncements(const QList<Message> &messages)
{
    QStringList texts;
    for (const Message &message : messages) {
        if (!isAnnouncement(*message))
            texts << message->toString();
    }
    return texts;
}

// What reached the client since the last look, up to the marker's reply,
// announcements left out. An event that the server sends as it goes on
// after a reply can follow the marker's reply in the same read, so the
// marker is looked for among all messages, not only as the last one.
inline QStringList arrived(LoopbackProtocolClient *client)
{
    client->send(client_server_protocol::InitConnectionRequest(MarkerRequestId, QByteArray()));
    const auto isMarker = [](const Message &message) {
        return message->type() == client_server_protocol::NetworkMessageType::InitConnectionResponse
               && static_cast<const client_server_protocol::InitConnectionResponse &>(*message).requestId()
                      == MarkerRequestId;
    };
    if (!LoopbackProtocolClient::waitUntil(
            [&] { return std::any_of(client->messages().cbegin(), client->messages().cend(), isMarker); },
            LoopbackProtocolClient::DefaultTimeoutMs))
        return {QStringLiteral("no marker reply")};
    QList<Message> messages = client->takeMessages();
    messages.erase(std::remove_if(messages.begin(), messages.end(), isMarker), messages.end());
    return textsWithoutAnnouncements(messages);
}

// The replies to the message, announcements left out.
inline QStringList answer(LoopbackProtocolClient *client, const client_server_protocol::NetworkMessage &message)
{
    client->takeMessages();
    client->send(message);
    return arrived(client);
}

// Events for many recipients reach only connections that did the
// handshake, as every client does first.
inline bool handshake(LoopbackProtocolClient *client)
{
    return client != nullptr && answer(client, client_server_protocol::HandshakeRequest(2, 21, HostPort())).size() == 1;
}

// A logged-in client of one user, past its handshake.
struct Peer {
    LoopbackProtocolClient *client = nullptr;
    UserSession *session = nullptr;
};

class RelayFixture : public ProcessorFixture {
public:
    // Null client when any step failed.
    Peer join(qint64 userId)
    {
        Peer peer;
        LoopbackProtocolClient *client = logIn(userId, &peer.session);
        if (handshake(client))
            peer.client = client;
        return peer;
    }
    // One more connection of the session; it becomes the current one.
    LoopbackProtocolClient *attach(UserSession *session)
    {
        LoopbackProtocolClient *client = connectClient();
        if (client == nullptr
            || answer(client, client_server_protocol::InitConnectionRequest(1, session->userSessionId())).size() != 1
            || !handshake(client))
            return nullptr;
        return client;
    }
};

} // namespace relay_test
