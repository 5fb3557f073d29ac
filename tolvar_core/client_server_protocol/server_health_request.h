#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the server's health; the web API builds it too, with a request id.
class ServerHealthRequest : public Request {
    TOLVAR_REQUEST(ServerHealthRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
