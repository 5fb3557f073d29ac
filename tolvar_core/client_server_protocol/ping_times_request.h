#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for at most this many of the latest round trip times of every session.
class PingTimesRequest : public Request {
#define PING_TIMES_REQUEST_FIELDS(F) F(maxPingTimesCount, "m_maxPingTimesCount", wire::Int32)
    TOLVAR_REQUEST(PingTimesRequest, PING_TIMES_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
