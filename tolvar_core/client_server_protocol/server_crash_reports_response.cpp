/*
 * Generates the response's message code; its text gives the number of reports.
 */
#include "client_server_protocol/server_crash_reports_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(ServerCrashReportsResponse)
} // namespace client_server_protocol
