#pragma once

#include <QObject>

#include "network_message_processor/network_message_processor.h"
#include "network_message_processor/request_reply.h"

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

    // Pre-login handler, else session, then the one way in, then the
    // connection handler of the type.
    void processNetworkMessage(const client_server_protocol::NetworkMessage &message, Connection *connection);
    // The one way in (see NetworkMessageProcessor::handleRequest), for any
    // message a logged-in client sends.
    NetworkMessageProcessor::Dispatch dispatch(
        const client_server_protocol::NetworkMessage &message, qint64 userId,
        NetworkMessageProcessor::HandlerKinds kinds, QObject *replyContext, const RequestReplyCallback &reply,
        const NetworkMessageProcessor::AsyncHandlerFactory &factory = NetworkMessageProcessor::AsyncHandlerFactory());
    // The synchronous handlers alone; "Unhandled case: " for another type.
    RequestResult handleStatelessRequest(const client_server_protocol::Request &request, qint64 userId);
    AsyncRequestHandler *createAsyncRequestHandler(const client_server_protocol::Request &request, qint64 userId);
    // Sends the handler's response to the connection (a copy: the handler
    // keeps its own) and starts it.
    static void startAsyncRequestHandler(AsyncRequestHandler *handler, Connection *connection);

private:
    // Sends the refusal the way the message of the type asks (a request, with
    // its id, an error response), after its warning line.
    void sendRefusal(client_server_protocol::NetworkMessageType type, bool isRequest, qint32 requestId,
                     const Permission &permission, qint64 userId, Connection *connection);

    TolvarServer *m_server;
    NetworkMessageProcessorStats *m_stats;
};

} // namespace network_message_processor_impl
