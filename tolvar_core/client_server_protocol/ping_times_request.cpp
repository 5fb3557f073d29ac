/*
 * Generates the members of PingTimesRequest, whose one field is a count limit.
 */
#include "client_server_protocol/ping_times_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(PingTimesRequest)
} // namespace client_server_protocol
