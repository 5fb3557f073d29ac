#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The client's clock and the round trip it measured for its previous ping
// (0 from clients that send two elements).
class PingRequest : public Request {
#define PING_REQUEST_FIELDS(F) \
    F(clientTimestampUtcInMillis, "m_clientTimestampUtcInMillis", wire::Int64) \
    F(previousRoundTripTimeInMillis, "m_previousRoundTripTimeInMillis", \
      wire::Optional<wire::Int16, wire::IfCountAtLeast<3>>)
    TOLVAR_REQUEST(PingRequest, PING_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
