#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Ends the user session of the connection it arrives on.
class LogoutRequest : public Request {
    TOLVAR_REQUEST(LogoutRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
