#pragma once

#include "client_server_protocol/init_connection_request.h"
#include "client_server_protocol/init_connection_response.h"
#include "client_server_protocol/network_message.h"
#include "loopback_protocol_client/loopback_protocol_client.h"
#include "network_message_processor/network_message_processor.h"
#include "server_core_testing/session_fixture.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/user_session.h"
#include "tolvar_server_core/user_session_pool.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include <memory>
#include <vector>

namespace processor_test {

using Message = QSharedPointer<client_server_protocol::NetworkMessage>;

// The request id of the marker that ends every exchange.
constexpr qint32 MarkerRequestId = -7;

// A real server on 127.0.0.1 port 0 over the engine on a temporary database,
// its users made by the storage tests' maker (the even ids are
// administrators), with the processor connected to it as the server program
// connects it, and protocol clients talking to it.
class ProcessorFixture {
public:
    ~ProcessorFixture()
    {
        // The clients go before the server they talk to.
        m_clients.clear();
    }

    // False when the database cannot be made.
    bool open(qint64 userCount)
    {
        if (!m_sessions.open(userCount))
            return false;
        TolvarServer *tolvarServer = server();
        m_processor = new NetworkMessageProcessor(tolvarServer, tolvarServer);
        QObject::connect(tolvarServer, &TolvarServer::networkMessage, m_processor,
                         &NetworkMessageProcessor::onNetworkMessage);
        return true;
    }

    TolvarServer *server() const { return m_sessions.server().server(); }
    NetworkMessageProcessor *processor() const { return m_processor; }
    Engine *engine() const { return m_sessions.engine(); }
    tolvar_server_core_test::SessionFixture &sessions() { return m_sessions; }

    // A client without a session; null when it could not connect.
    LoopbackProtocolClient *connectClient(Connection **connection = nullptr)
    {
        auto client = m_sessions.server().connectClient(connection);
        if (!client)
            return nullptr;
        m_clients.push_back(std::move(client));
        return m_clients.back().get();
    }

    // A new session of the user, its UDP key made, and a client attached to
    // it by InitConnectionRequest; null when any step failed.
    LoopbackProtocolClient *logIn(qint64 userId, UserSession **session = nullptr, Connection **connection = nullptr)
    {
        UserSession *created = m_sessions.pool()->createUserSession(userId, ClientOsType(), QString(), true);
        // The key event would otherwise reach the client between replies.
        if (!LoopbackProtocolClient::waitUntil([created] { return !created->udpCryptKey().isEmpty(); },
                                               LoopbackProtocolClient::DefaultTimeoutMs))
            return nullptr;
        LoopbackProtocolClient *client = connectClient(connection);
        if (client == nullptr)
            return nullptr;
        const QList<Message> replies =
            exchange(client, client_server_protocol::InitConnectionRequest(1, created->userSessionId()));
        if (replies.size() != 1
            || replies.first()->toString()
                   != client_server_protocol::InitConnectionResponse(
                          1, client_server_protocol::InitConnectionResponse::Success)
                          .toString())
            return nullptr;
        if (session != nullptr)
            *session = created;
        return client;
    }

    // Sends the message and then a marker that changes nothing, and gives
    // every message that came before the marker's reply: the replies to the
    // message and nothing else. Empty after a time-out.
    static QList<Message> exchange(LoopbackProtocolClient *client,
                                   const client_server_protocol::NetworkMessage &message)
    {
        client->takeMessages();
        client->send(message);
        return untilMarker(client);
    }
    // Sends only the marker: what arrived since the last take and before its
    // reply. Events that come after the reply (presence announcements, late
    // under load) neither hold it up nor are given.
    static QList<Message> untilMarker(LoopbackProtocolClient *client)
    {
        client->send(client_server_protocol::InitConnectionRequest(MarkerRequestId, QByteArray()));
        int markerIndex = -1;
        const bool arrived = LoopbackProtocolClient::waitUntil(
            [client, &markerIndex] {
                const QList<Message> &messages = client->messages();
                for (int i = 0; i < messages.size(); ++i) {
                    if (isMarkerReply(*messages.at(i))) {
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
    // The texts of the replies, for one QCOMPARE.
    static QStringList exchangeTexts(LoopbackProtocolClient *client,
                                     const client_server_protocol::NetworkMessage &message)
    {
        QStringList texts;
        for (const Message &reply : exchange(client, message))
            texts << reply->toString();
        return texts;
    }

    // Runs the event loop, deferred deletions included, until the object is gone.
    template <class T>
    static bool waitUntilDeleted(const QPointer<T> &object)
    {
        return LoopbackProtocolClient::waitUntil(
            [&object] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return object.isNull();
            },
            LoopbackProtocolClient::DefaultTimeoutMs);
    }

private:
    static bool isMarkerReply(const client_server_protocol::NetworkMessage &message)
    {
        return message.type() == client_server_protocol::NetworkMessageType::InitConnectionResponse
               && static_cast<const client_server_protocol::InitConnectionResponse &>(message).requestId()
                      == MarkerRequestId;
    }

    tolvar_server_core_test::SessionFixture m_sessions;
    NetworkMessageProcessor *m_processor = nullptr;
    std::vector<std::unique_ptr<LoopbackProtocolClient>> m_clients;
};

} // namespace processor_test
