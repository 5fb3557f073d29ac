/*
 * Generates the members of PingResponse, which pairs client and server clocks.
 */
#include "client_server_protocol/ping_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(PingResponse)
} // namespace client_server_protocol
