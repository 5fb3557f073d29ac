#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Defined in import_users_request.cpp, so its log lines name that file.
class ImportUsersResponse : public Response {
    TOLVAR_RESPONSE(ImportUsersResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
