#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the TLS certificate options.
class ServerSslOptionsRequest : public Request {
    TOLVAR_REQUEST(ServerSslOptionsRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
