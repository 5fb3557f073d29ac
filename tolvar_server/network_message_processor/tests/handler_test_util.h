#pragma once

#include "client_server_protocol/network_message.h"
#include "client_server_protocol/response_error.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "processor_fixture.h"
#include "tolvar_server_core/connection.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

// Reading the replies of handlers that answer later, or beside other
// messages (presence announcements, events).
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

// The replies of the class, whatever else (presence announcements) came beside.
template <class T>
QList<QSharedPointer<T>> repliesOf(const QList<Message> &replies)
{
    QList<QSharedPointer<T>> found;
    for (const Message &reply : replies) {
        if (reply->type() == T().type())
            found << qSharedPointerCast<T>(reply);
    }
    return found;
}

// The one reply of the class; null when there is not exactly one.
template <class T>
QSharedPointer<T> theReply(const QList<Message> &replies)
{
    const QList<QSharedPointer<T>> found = repliesOf<T>(replies);
    return found.size() == 1 ? found.first() : nullptr;
}

// Everything that came until a reply of the class; empty after a time-out.
template <class T>
QList<Message> waitForReply(LoopbackProtocolClient *client, int timeoutMs = LoopbackProtocolClient::DefaultTimeoutMs)
{
    if (!LoopbackProtocolClient::waitUntil(
            [client] {
                for (const Message &message : client->messages()) {
                    if (message->type() == T().type())
                        return true;
                }
                return false;
            },
            timeoutMs))
        return {};
    return client->takeMessages();
}

// Sends a request answered later (after work on the pool, say) and gives
// everything that came until its response.
template <class T>
QList<Message> awaitReply(LoopbackProtocolClient *client, const client_server_protocol::NetworkMessage &request)
{
    client->takeMessages();
    client->send(request);
    return waitForReply<T>(client);
}

// No text is no error.
inline client_server_protocol::ResponseError errorFrom(const QString &errorText)
{
    return errorText.isEmpty() ? client_server_protocol::ResponseError()
                               : client_server_protocol::ResponseError(errorText);
}

} // namespace processor_test
