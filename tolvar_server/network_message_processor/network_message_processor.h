#pragma once

#include <QObject>

#include <functional>

#include "client_server_protocol/request.h"
#include "network_message_processor/request_reply.h"
#include "network_message_processor/request_result.h"
#include "tolvar_server_core/tolvar_server_settings.h"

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
    // Which handlers a caller takes: the web API's endpoints ask for one kind.
    enum class HandlerKinds { Sync, Async, Any };
    // What handleRequest did.
    enum class Dispatch {
        // The reply had the refusal.
        Refused,
        // The reply had the response, or will have it when the asynchronous
        // handler finishes.
        Handled,
        // Granted, but the type has no handler of the kinds asked; the reply
        // was not called.
        NoHandler,
    };
    using AsyncHandlerFactory =
        std::function<AsyncRequestHandler *(const client_server_protocol::Request &request, qint64 userId)>;

    // The Impl shares the parent, so both go with it; without a parent the
    // Impl is the facade's child. The server's verification code mails keep
    // to the limits.
    NetworkMessageProcessor(TolvarServer *server, QObject *parent,
                            const TolvarServerSettings::CodeMailLimits &codeMailLimits = {});
    // Waits for the global pool: its threads, idle ones included, end before
    // the crash guard's per-thread state does.
    ~NetworkMessageProcessor() override;

    // The server whose requests this processes (the web API stores files
    // there).
    TolvarServer *server() const { return m_server; }

    // The one way in for a request of a logged-in user, the socket's and the
    // web API's: the rule of the type's row, checked once, then its handler.
    // The refusal or a synchronous response goes to reply at once; an
    // asynchronous one when the handler finishes, unless replyContext is gone
    // by then. A factory makes the asynchronous handler instead of the row.
    Dispatch handleRequest(const client_server_protocol::Request &request, qint64 userId, HandlerKinds kinds,
                           QObject *replyContext, const RequestReplyCallback &reply,
                           const AsyncHandlerFactory &factory = AsyncHandlerFactory());

    // The row's asynchronous handler, neither connected nor started; null
    // when the type has none. Checks no permission: for tests and benchmarks
    // of the handlers themselves.
    AsyncRequestHandler *createAsyncRequestHandler(const client_server_protocol::Request &request, qint64 userId);

public slots:
    void onNetworkMessage(const client_server_protocol::NetworkMessage &networkMessage, Connection *connection);
    // A request without a connection, through the synchronous handlers; not
    // measured.
    RequestResult handleStatelessRequest(const client_server_protocol::Request &request, qint64 userId);

private:
    TolvarServer *m_server;
    network_message_processor_impl::NetworkMessageProcessorImpl *m_impl;
};
