#include "network_message_processor/async_request_handler.h"

#include <QMetaMethod>

#include "client_server_protocol/response.h"

void AsyncRequestHandler::finalize(client_server_protocol::Response *response)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&AsyncRequestHandler::responseCreated)))
        emit responseCreated(response);
    else
        delete response;
    deleteLater();
}
