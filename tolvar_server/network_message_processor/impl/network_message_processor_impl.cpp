#include "network_message_processor/impl/network_message_processor_impl.h"

#include <QDebug>

#include "client_server_protocol/network_message.h"
#include "client_server_protocol/request.h"
#include "client_server_protocol/response.h"
#include "client_server_protocol/server_error_event.h"
#include "engine/engine.h"
#include "engine/user_engine.h"
#include "network_message_processor/async_request_handler.h"
#include "network_message_processor/impl/attachment_handlers.h"
#include "network_message_processor/impl/call_handlers.h"
#include "network_message_processor/impl/data_sync_handlers.h"
#include "network_message_processor/impl/dispatch_tables.h"
#include "network_message_processor/impl/login_handlers.h"
#include "network_message_processor/impl/network_message_processor_stats.h"
#include "network_message_processor/impl/permission_checker.h"
#include "network_message_processor/impl/permission_settings_handlers.h"
#include "network_message_processor/impl/push_handlers.h"
#include "network_message_processor/impl/room_handlers.h"
#include "network_message_processor/impl/self_registration_handlers.h"
#include "network_message_processor/impl/server_administration_handlers.h"
#include "network_message_processor/impl/session_handlers.h"
#include "network_message_processor/impl/text_message_handlers.h"
#include "network_message_processor/impl/user_account_handlers.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/user_session.h"
#include "tolvar_server_core/user_session_pool.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

QString unhandledCaseText(NetworkMessageType type)
{
    return QStringLiteral("Unhandled case: %1").arg(type.value());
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
    if (handlePreLogin(message, connection))
        return;

    UserSession *session = m_server->userSessionPool()->userSessionById(connection->userSessionId());
    if (session == nullptr) {
        connection->sendToClient(
            ServerErrorEvent(QStringLiteral("You need to login first to perform this action: ") + message.toString()));
        return;
    }
    const qint64 userId = session->userId();
    if (!checkPermission(message, userId, connection))
        return;

    if (message.isRequest()) {
        const auto &request = static_cast<const Request &>(message);
        // A connection's request for a room's latest messages gets at most a
        // frame's worth; the web API keeps its own limit.
        AsyncRequestHandler *handler =
            request.type() == NetworkMessageType::LatestTextMessagesInRoomRequest
                ? createAsyncRequestHandler(
                    withCappedLimit(static_cast<const LatestTextMessagesInRoomRequest &>(request)), userId)
                : createAsyncRequestHandler(request, userId);
        if (handler != nullptr) {
            startAsyncRequestHandler(handler, connection);
            return;
        }
        const RequestResult result = handleSyncRequest(request, userId);
        if (!result.response.isNull()) {
            connection->sendToClient(*result.response);
            return;
        }
    }

    switch (message.type().value()) {
#define TOLVAR_CONNECTION_CASE(Class) \
    case NetworkMessageType::Class: \
        Class##Handler::handle(static_cast<const Class &>(message), m_server, session, connection); \
        return;
        TOLVAR_CONNECTION_HANDLERS(TOLVAR_CONNECTION_CASE)
#undef TOLVAR_CONNECTION_CASE
    default:
        connection->sendToClient(ServerErrorEvent(unhandledCaseText(message.type())));
    }
}

void NetworkMessageProcessorImpl::startAsyncRequestHandler(AsyncRequestHandler *handler, Connection *connection)
{
    // A copy for the connection: the handler keeps its own.
    connect(handler, &AsyncRequestHandler::finished, connection,
            [connection](AsyncRequestHandler *finished) { connection->sendToClient(*finished->response()); });
    handler->start();
}

bool NetworkMessageProcessorImpl::handlePreLogin(const NetworkMessage &message, Connection *connection)
{
    switch (message.type().value()) {
#define TOLVAR_PRE_LOGIN_CASE(Class) \
    case NetworkMessageType::Class: \
        Class##Handler::handle(static_cast<const Class &>(message), m_server, connection); \
        return true;
        TOLVAR_PRE_LOGIN_HANDLERS(TOLVAR_PRE_LOGIN_CASE)
#undef TOLVAR_PRE_LOGIN_CASE
    default:
        return false;
    }
}

bool NetworkMessageProcessorImpl::checkPermission(const NetworkMessage &message, qint64 userId, Connection *connection)
{
    const Permission permission = PermissionChecker(userId, m_server->engine()).checkPermission(message);
    if (permission.isGranted())
        return true;
    const QString userName = m_server->engine()->userEngine()->findUserByUserId(userId).userName();
    qWarning().noquote() << QStringLiteral("Permission denied, operation '%1', user '%2', denial reason: '%3'")
                                .arg(message.type().name(), userName,
                                     permission.denialReason().isEmpty() ? QStringLiteral("Not specified")
                                                                         : permission.denialReason());
    if (message.isRequest()) {
        const QSharedPointer<NetworkMessage> response = NetworkMessage::createErrorResponse(
            static_cast<const Request &>(message), ResponseError(permission.toString()));
        if (!response.isNull()) {
            connection->sendToClient(*response);
            return false;
        }
    }
    connection->sendToClient(ServerErrorEvent(permission.toString()));
    return false;
}

RequestResult NetworkMessageProcessorImpl::handleSyncRequest(const Request &request, qint64 userId)
{
    const Permission permission = PermissionChecker(userId, m_server->engine()).checkPermission(request);
    if (!permission.isGranted())
        return RequestResult(permission.toString());

    switch (request.type().value()) {
#define TOLVAR_SYNC_CASE(Class) \
    case NetworkMessageType::Class: \
        return RequestResult(QSharedPointer<Response>(static_cast<Response *>( \
            Class##Handler::handle(static_cast<const Class &>(request), userId, m_server).clone())));
        TOLVAR_SYNC_HANDLERS(TOLVAR_SYNC_CASE)
#undef TOLVAR_SYNC_CASE
    default:
        return RequestResult(unhandledCaseText(request.type()));
    }
}

AsyncRequestHandler *NetworkMessageProcessorImpl::createAsyncRequestHandler(const Request &request, qint64 userId)
{
    switch (request.type().value()) {
#define TOLVAR_ASYNC_CASE(Class) \
    case NetworkMessageType::Class: \
        return new Class##Handler(static_cast<const Class &>(request), userId, m_server);
        TOLVAR_ASYNC_HANDLERS(TOLVAR_ASYNC_CASE)
#undef TOLVAR_ASYNC_CASE
    default:
        Q_UNUSED(userId)
        return nullptr;
    }
}

} // namespace network_message_processor_impl
