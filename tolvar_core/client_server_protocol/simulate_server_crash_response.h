#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The error answer to a simulated crash; only the server builds it, so it has
// no fromArgs.
class SimulateServerCrashResponse : public Response {
    TOLVAR_RESPONSE(SimulateServerCrashResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
