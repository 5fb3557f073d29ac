#pragma once

#include "client_server_protocol/impl/ping_codecs.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The recorded round trip times per user session, keyed by its user id.
class PingTimesResponse : public Response {
#define PING_TIMES_RESPONSE_FIELDS(F) F(pingTimes, "m_pingTimes", wire::PingTimesPairs)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(PingTimesResponse, PING_TIMES_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
