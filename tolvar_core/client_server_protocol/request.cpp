/*
 * Builds null and real requests; the constructor chosen sets the null flag, whatever the request
 * id is.
 */
#include "client_server_protocol/request.h"

using client_server_protocol::Request;

Request::Request(NetworkMessageType type)
    : NetworkMessage(type, true)
    , m_requestId(0)
{
}

Request::Request(NetworkMessageType type, qint32 requestId)
    : NetworkMessage(type, false)
    , m_requestId(requestId)
{
}

bool Request::isRequest() const
{
    return true;
}
