#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Deletes the server's crash reports.
class DeleteServerCrashReportsRequest : public Request {
    TOLVAR_REQUEST(DeleteServerCrashReportsRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
