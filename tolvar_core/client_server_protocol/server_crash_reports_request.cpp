/*
 * Generates the request's message code from its one field, the limit.
 */
#include "client_server_protocol/server_crash_reports_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(ServerCrashReportsRequest)
} // namespace client_server_protocol
