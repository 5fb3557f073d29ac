#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Defined in delete_server_crash_reports_request.cpp, so its log lines name that file.
class DeleteServerCrashReportsResponse : public Response {
    TOLVAR_RESPONSE(DeleteServerCrashReportsResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
