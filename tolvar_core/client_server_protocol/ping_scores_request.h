#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the latency and jitter of every user session.
class PingScoresRequest : public Request {
    TOLVAR_REQUEST(PingScoresRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
