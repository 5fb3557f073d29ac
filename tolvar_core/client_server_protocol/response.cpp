/*
 * Builds null and real responses; one built with an id and an error is not null, even with id 0.
 */
#include "client_server_protocol/response.h"

using client_server_protocol::Response;

Response::Response(NetworkMessageType type)
    : NetworkMessage(type, true)
    , m_requestId(0)
{
}

Response::Response(NetworkMessageType type, qint32 requestId, const ResponseError &error)
    : NetworkMessage(type, false)
    , m_requestId(requestId)
    , m_error(error)
{
}

bool Response::isResponse() const
{
    return true;
}
