/*
 * Stores the response before finished is emitted, so receivers can read it, and defers the
 * deletion so that the handler outlives their direct slots.
 */
#include "network_message_processor/async_request_handler.h"

#include "client_server_protocol/response.h"

AsyncRequestHandler::AsyncRequestHandler(qint64 userId, TolvarServer *server)
    : m_userId(userId)
    , m_server(server)
{
}

AsyncRequestHandler::~AsyncRequestHandler() = default;

void AsyncRequestHandler::finalize(std::unique_ptr<client_server_protocol::Response> response)
{
    m_response = std::move(response);
    emit finished(this);
    deleteLater();
}
