#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// One text per crash report, the file's path and content; the text shows how
// many, never what they say. The error stays in memory.
class ServerCrashReportsResponse : public Response {
#define SERVER_CRASH_REPORTS_RESPONSE_FIELDS(F) F(crashReports, "m_crashReports.size()", wire::Length<wire::StringList>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(ServerCrashReportsResponse, SERVER_CRASH_REPORTS_RESPONSE_FIELDS,
                                          MessageOption::None)
};

} // namespace client_server_protocol
