#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Echoes the request's client clock and adds the server's. An error response
// reaches the client as the request id and two zeros.
class PingResponse : public Response {
#define PING_RESPONSE_FIELDS(F) \
    F(clientTimestampUtcInMillis, "m_clientTimestampUtcInMillis", wire::Int64) \
    F(serverTimestampUtcInMillis, "m_serverTimestampUtcInMillis", wire::Optional<wire::Int64, wire::IfCountAtLeast<3>>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(PingResponse, PING_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
