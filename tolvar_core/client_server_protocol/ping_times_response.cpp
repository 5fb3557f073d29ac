/*
 * Generates the members of PingTimesResponse, whose one field holds the times.
 */
#include "client_server_protocol/ping_times_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(PingTimesResponse)
} // namespace client_server_protocol
