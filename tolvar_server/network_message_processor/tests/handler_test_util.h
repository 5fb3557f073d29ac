#pragma once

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

} // namespace processor_test
