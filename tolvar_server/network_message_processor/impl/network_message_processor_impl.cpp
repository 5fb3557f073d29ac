/*
 * Routes a client's message to its handler and brings the answer back. Types marked as pre-login
 * go straight to their handler; others need the session of the connection, whose user must pass
 * the permission check in dispatch() before an asynchronous, a synchronous or a connection handler
 * is tried, in that order. dispatch() reports through a reply callback, which sends to the
 * connection in one use and fills a local result in another, so the same checks serve both.
 */
#include "network_message_processor/impl/network_message_processor_impl.h"

#include <QDebug>

#include "client_server_protocol/latest_text_messages_in_room_request.h"
#include "client_server_protocol/network_message.h"
#include "client_server_protocol/request.h"
#include "client_server_protocol/response.h"
#include "client_server_protocol/server_error_event.h"
#include "engine/engine.h"
#include "engine/user_engine.h"
#include "network_message_processor/async_request_handler.h"
#include "network_message_processor/impl/data_sync_handlers.h"
#include "network_message_processor/impl/network_message_processor_stats.h"
#include "network_message_processor/impl/permission_checker.h"
#include "network_message_processor/impl/request_table.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/user_session.h"
#include "tolvar_server_core/user_session_pool.h"
#include "vudov_core/peer_text.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

QString unhandledCaseText(NetworkMessageType type)
{
    return QStringLiteral("Unhandled case: %1").arg(type.value());
}

// With kinds Sync and kind Async this is false and dispatch() skips the asynchronous block; with
// Any both blocks are open.
bool takes(NetworkMessageProcessor::HandlerKinds kinds, NetworkMessageProcessor::HandlerKinds kind)
{
    return kinds == NetworkMessageProcessor::HandlerKinds::Any || kinds == kind;
}

} // namespace

NetworkMessageProcessorImpl::NetworkMessageProcessorImpl(TolvarServer *server, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_stats(new NetworkMessageProcessorStats(this))
{
}

void NetworkMessageProcessorImpl::processNetworkMessage(const NetworkMessage &message, Connection *connection)
{
    // A type without a row is not turned away here. It still needs a session and a granted
    // permission, and then ends as an unhandled case.
    const RequestRow *row = findRequestRow(message.type());
    if (row != nullptr && row->handling == RequestHandling::BeforeLogin) {
        row->beforeLogin(message, m_server, connection);
        return;
    }

    // Looked up anew for each message, so a session that has left the pool counts as not logged
    // in.
    UserSession *session = m_server->userSessionPool()->userSessionById(connection->userSessionId());
    if (session == nullptr) {
        connection->sendToClient(
            ServerErrorEvent(QStringLiteral("You need to login first to perform this action: ") + message.toString()));
        return;
    }
    const qint64 userId = session->userId();
    // A response may come later, when the message is gone: the reply keeps
    // copies of what it needs.
    const NetworkMessageType type = message.type();
    const bool isRequest = message.isRequest();
    // The 0 for other messages is not read: sendRefusal() tests isRequest before it uses the id.
    const qint32 requestId = isRequest ? static_cast<const Request &>(message).requestId() : 0;
    // The captured connection pointer holds for late asynchronous answers because the same
    // connection is given to dispatch() as the reply context.
    const auto reply = [this, type, isRequest, requestId, userId, connection](const RequestReply &answer) {
        if (answer.isRefused())
            sendRefusal(type, isRequest, requestId, answer.permission(), userId, connection);
        else
            connection->sendToClient(*answer.response());
    };
    // A connection's request for a room's latest messages gets at most a
    // frame's worth; the web API keeps its own limit.
    const NetworkMessageProcessor::Dispatch dispatched =
        message.type() == NetworkMessageType::LatestTextMessagesInRoomRequest
            ? dispatch(withCappedLimit(static_cast<const LatestTextMessagesInRoomRequest &>(message)), userId,
                       NetworkMessageProcessor::HandlerKinds::Any, connection, reply)
            : dispatch(message, userId, NetworkMessageProcessor::HandlerKinds::Any, connection, reply);
    // Refused and Handled both stop here: a refusal has already gone out through reply, and an
    // asynchronous answer may still be on its way.
    if (dispatched != NetworkMessageProcessor::Dispatch::NoHandler)
        return;

    // Handlers that need the session and the connection themselves come last. They too run only
    // after dispatch() has found the permission granted.
    if (row != nullptr && row->handling == RequestHandling::OnConnection)
        row->onConnection(message, m_server, session, connection);
    else
        connection->sendToClient(ServerErrorEvent(unhandledCaseText(message.type())));
}

NetworkMessageProcessor::Dispatch NetworkMessageProcessorImpl::dispatch(
    const NetworkMessage &message, qint64 userId, NetworkMessageProcessor::HandlerKinds kinds, QObject *replyContext,
    const RequestReplyCallback &reply, const NetworkMessageProcessor::AsyncHandlerFactory &factory)
{
    using Kinds = NetworkMessageProcessor::HandlerKinds;
    const RequestRow *row = findRequestRow(message.type());
    // Checked before any handler is looked for, so a user without permission gets a refusal even
    // for a type that has no handler.
    const Permission permission = PermissionChecker(userId, m_server->engine()).checkPermission(message, row);
    if (!permission.isGranted()) {
        reply(RequestReply(permission));
        return NetworkMessageProcessor::Dispatch::Refused;
    }
    // Other messages come here for the permission check alone and are then left to the caller.
    // Past this line the cast to Request is valid.
    if (!message.isRequest())
        return NetworkMessageProcessor::Dispatch::NoHandler;
    const auto &request = static_cast<const Request &>(message);
    // With Any, a row that has both kinds uses the asynchronous handler; the synchronous one is
    // the fallback when no handler was created.
    if (takes(kinds, Kinds::Async)) {
        AsyncRequestHandler *handler = nullptr;
        // A given factory replaces the table's createAsync for this call. If it returns null,
        // createAsync is not tried, though a synchronous handler still may be.
        if (factory)
            handler = factory(request, userId);
        else if (row != nullptr && row->createAsync != nullptr)
            handler = row->createAsync(request, userId, m_server);
        if (handler != nullptr) {
            // To the context: once it is gone nobody is answered.
            connect(handler, &AsyncRequestHandler::finished, replyContext != nullptr ? replyContext : handler,
                    [reply](AsyncRequestHandler *finished) { reply(RequestReply(*finished->response())); });
            // Started only after the connect, since a handler that finishes within start() would
            // otherwise signal to nobody.
            handler->start();
            return NetworkMessageProcessor::Dispatch::Handled;
        }
    }
    if (takes(kinds, Kinds::Sync) && row != nullptr && row->sync != nullptr) {
        row->sync(request, userId, m_server, reply);
        return NetworkMessageProcessor::Dispatch::Handled;
    }
    return NetworkMessageProcessor::Dispatch::NoHandler;
}

// Relies on synchronous handlers calling reply before dispatch() returns, because keep writes to a
// local variable by reference. Asking for the Sync kind alone keeps out handlers that would answer
// later, and makes a reply context unnecessary.
RequestResult NetworkMessageProcessorImpl::handleStatelessRequest(const Request &request, qint64 userId)
{
    RequestResult result {QString()};
    const auto keep = [&result](const RequestReply &reply) {
        result = reply.isRefused()
                     ? RequestResult(reply.permission().toString())
                     : RequestResult(QSharedPointer<Response>(static_cast<Response *>(reply.response()->clone())));
    };
    // Only NoHandler needs a text here: for a refusal, keep has already stored the permission's
    // own.
    if (dispatch(request, userId, NetworkMessageProcessor::HandlerKinds::Sync, nullptr, keep)
        == NetworkMessageProcessor::Dispatch::NoHandler)
        result = RequestResult(unhandledCaseText(request.type()));
    return result;
}

// The handler is returned unstarted, for startAsyncRequestHandler() to connect and start. Null
// means the type has no asynchronous handler.
AsyncRequestHandler *NetworkMessageProcessorImpl::createAsyncRequestHandler(const Request &request, qint64 userId)
{
    const RequestRow *row = findRequestRow(request.type());
    return row != nullptr && row->createAsync != nullptr ? row->createAsync(request, userId, m_server) : nullptr;
}

void NetworkMessageProcessorImpl::startAsyncRequestHandler(AsyncRequestHandler *handler, Connection *connection)
{
    // With the connection as context, Qt drops the slot when the connection is destroyed, so the
    // captured pointer is not used after that.
    connect(handler, &AsyncRequestHandler::finished, connection,
            [connection](AsyncRequestHandler *finished) { connection->sendToClient(*finished->response()); });
    handler->start();
}

void NetworkMessageProcessorImpl::sendRefusal(NetworkMessageType type, bool isRequest, qint32 requestId,
                                              const Permission &permission, qint64 userId, Connection *connection)
{
    const QString userName = m_server->engine()->userEngine()->findUserByUserId(userId).userName();
    qWarning().noquote() << QStringLiteral("Permission denied, operation '%1', user '%2', denial reason: '%3'")
                                .arg(type.name(), userName,
                                     // A reason may quote the peer's message.
                                     permission.denialReason().isEmpty()
                                         ? QStringLiteral("Not specified")
                                         : PeerText::escapedForLog(permission.denialReason()));
    if (isRequest) {
        // Not every type need have an error response. When this gives null, the refusal falls
        // through to the plain event below, as it does for a message that is no request, and the
        // client gets the text without a request id.
        const QSharedPointer<NetworkMessage> response =
            NetworkMessage::createErrorResponse(type, requestId, ResponseError(permission.toString()));
        if (!response.isNull()) {
            connection->sendToClient(*response);
            return;
        }
    }
    connection->sendToClient(ServerErrorEvent(permission.toString()));
}

} // namespace network_message_processor_impl
