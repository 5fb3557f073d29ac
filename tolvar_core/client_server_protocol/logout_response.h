#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The request id and the error alone; defined in logout_request.cpp, so its
// log lines name the request's file.
class LogoutResponse : public Response {
    TOLVAR_RESPONSE(LogoutResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
