#pragma once

#include <QObject>

#include "network_message_processor/request_result.h"

class AsyncRequestHandler;
class Connection;
class TolvarServer;

namespace client_server_protocol {
class NetworkMessage;
class Request;
} // namespace client_server_protocol

namespace network_message_processor_impl {

class NetworkMessageProcessorStats;

// The dispatch behind NetworkMessageProcessor; keeps nothing between messages.
class NetworkMessageProcessorImpl : public QObject {
public:
    NetworkMessageProcessorImpl(TolvarServer *server, QObject *parent);

    NetworkMessageProcessorStats *stats() const { return m_stats; }

    // Pre-login handler, else session, permission, then the asynchronous,
    // synchronous or connection handler of the type.
    void processNetworkMessage(const client_server_protocol::NetworkMessage &message, Connection *connection);
    RequestResult handleSyncRequest(const client_server_protocol::Request &request, qint64 userId);
    AsyncRequestHandler *createAsyncRequestHandler(const client_server_protocol::Request &request, qint64 userId);
    // Connects the handler's response to the connection and starts it.
    static void startAsyncRequestHandler(AsyncRequestHandler *handler, Connection *connection);

private:
    bool handlePreLogin(const client_server_protocol::NetworkMessage &message, Connection *connection);
    // False when the permission was refused (and the refusal sent).
    bool checkPermission(const client_server_protocol::NetworkMessage &message, qint64 userId, Connection *connection);

    TolvarServer *m_server;
    NetworkMessageProcessorStats *m_stats;
};

} // namespace network_message_processor_impl
