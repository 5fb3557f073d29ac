#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Defined in set_server_ssl_options_request.cpp, so its log lines name that file.
class SetServerSslOptionsResponse : public Response {
    TOLVAR_RESPONSE(SetServerSslOptionsResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
