#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Defined in set_directory_server_options_request.cpp, so its log lines name that file.
class SetDirectoryServerOptionsResponse : public Response {
    TOLVAR_RESPONSE(SetDirectoryServerOptionsResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
