#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks the server to simulate a crash. Reading never fails and logs nothing: a
// missing or mistyped request id reads as 0.
class SimulateServerCrashRequest : public Request {
    TOLVAR_REQUEST(SimulateServerCrashRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
