#pragma once

#include <QObject>

#include "client_server_protocol/request.h"
#include "network_message_processor/request_result.h"

class AsyncRequestHandler;
class Connection;
class TolvarServer;

namespace client_server_protocol {
class NetworkMessage;
}

namespace network_message_processor_impl {
class NetworkMessageProcessorImpl;
}

// Dispatches every client message to its handler, after the session and the
// permission checks, and serves the web API's requests. Main thread only.
class NetworkMessageProcessor : public QObject {
    Q_OBJECT

public:
    // The Impl shares the parent, so both go with it; without a parent the
    // Impl is the facade's child.
    NetworkMessageProcessor(TolvarServer *server, QObject *parent);
    // Waits for the global pool: its threads, idle ones included, end before
    // the crash guard's per-thread state does.
    ~NetworkMessageProcessor() override;

    // The server whose requests this processes (the web API stores files
    // and checks permissions there).
    TolvarServer *server() const { return m_server; }

    // Neither connected nor started; null when the type has no asynchronous
    // handler. Checks no permission: the caller does.
    AsyncRequestHandler *createAsyncRequestHandler(const client_server_protocol::Request &request, qint64 userId);

public slots:
    void onNetworkMessage(const client_server_protocol::NetworkMessage &networkMessage, Connection *connection);
    // A request without a connection; not measured.
    RequestResult handleStatelessRequest(const client_server_protocol::Request &request, qint64 userId);

private:
    TolvarServer *m_server;
    network_message_processor_impl::NetworkMessageProcessorImpl *m_impl;
};
