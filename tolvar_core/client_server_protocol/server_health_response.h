#pragma once

#include "client_server_protocol/impl/server_health_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A health sample with the server's version, protocol range, uptime and load.
// The last three elements are read only from a list of eight or more (older
// servers send five). The error stays in memory.
class ServerHealthResponse : public Response {
#define SERVER_HEALTH_RESPONSE_FIELDS(F) \
    F(tolvarServerHealth, "m_tolvarServerHealth", client_server_protocol_impl::ServerHealthBytes) \
    F(tolvarServerVersion, "m_tolvarServerVersion", wire::String) \
    F(tolvarServerMinProtocolVersion, "m_tolvarServerMinProtocolVersion", wire::Int16) \
    F(tolvarServerMaxProtocolVersion, "m_tolvarServerMaxProtocolVersion", wire::Int16) \
    F(tolvarServerUptimeInMillis, "m_tolvarServerUptimeInMillis", \
      wire::Optional<wire::Int64, wire::IfCountAtLeast<8>>) \
    F(numberOfTcpConnections, "m_numberOfTcpConnections", wire::Optional<wire::Int32, wire::IfCountAtLeast<8>>) \
    F(numberOfUserSessions, "m_numberOfUserSessions", wire::Optional<wire::Int32, wire::IfCountAtLeast<8>>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(ServerHealthResponse, SERVER_HEALTH_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
