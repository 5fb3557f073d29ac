#pragma once

#include "client_server_protocol/init_connection_request.h"
#include "client_server_protocol/init_connection_response.h"
#include "processor_fixture.h"
#include "tolvar_server_core/connection.h"

#include <QList>
#include <QStringList>

namespace processor_test {

// A logged-in client whose connection also receives events: they go only
// to connections that completed the handshake.
inline LoopbackProtocolClient *logInForEvents(ProcessorFixture &fixture, qint64 userId, UserSession **session = nullptr)
{
    Connection *connection = nullptr;
    LoopbackProtocolClient *client = fixture.logIn(userId, session, &connection);
    if (client != nullptr)
        connection->setClientProtocolVersion(21);
    return client;
}

// The texts of the messages of the types, in order; presence announcements
// and other events that pass beside them are left out.
inline QStringList textsOfTypes(const QList<Message> &messages,
                                const QList<client_server_protocol::NetworkMessageType> &types)
{
    QStringList texts;
    for (const Message &message : messages) {
        if (types.contains(message->type()))
            texts << message->toString();
    }
    return texts;
}

// The fixture's exchange, but events that come after the marker's reply
// (presence announcements, late under load) neither hold it up nor are given.
inline QList<Message> untilMarkerReply(LoopbackProtocolClient *client)
{
    using namespace client_server_protocol;
    client->send(InitConnectionRequest(MarkerRequestId, QByteArray()));
    int markerIndex = -1;
    const bool arrived = LoopbackProtocolClient::waitUntil(
        [client, &markerIndex] {
            const QList<Message> &messages = client->messages();
            for (int i = 0; i < messages.size(); ++i) {
                if (messages.at(i)->type() == NetworkMessageType::InitConnectionResponse
                    && static_cast<const InitConnectionResponse &>(*messages.at(i)).requestId() == MarkerRequestId) {
                    markerIndex = i;
                    return true;
                }
            }
            return false;
        },
        LoopbackProtocolClient::DefaultTimeoutMs);
    if (!arrived)
        return {};
    return client->takeMessages().mid(0, markerIndex);
}
inline QList<Message> exchangeMessages(LoopbackProtocolClient *client,
                                       const client_server_protocol::NetworkMessage &message)
{
    client->takeMessages();
    client->send(message);
    return untilMarkerReply(client);
}
inline QStringList exchangeTexts(LoopbackProtocolClient *client, const client_server_protocol::NetworkMessage &message)
{
    QStringList texts;
    for (const Message &reply : exchangeMessages(client, message))
        texts << reply->toString();
    return texts;
}

} // namespace processor_test
