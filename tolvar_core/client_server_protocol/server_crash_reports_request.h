#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for at most limit of the server's crash reports.
class ServerCrashReportsRequest : public Request {
#define SERVER_CRASH_REPORTS_REQUEST_FIELDS(F) F(limit, "m_limit", wire::Int32)
    TOLVAR_REQUEST(ServerCrashReportsRequest, SERVER_CRASH_REPORTS_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
