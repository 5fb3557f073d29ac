/*
 * Generates the members of PingRequest, whose second field is optional.
 */
#include "client_server_protocol/ping_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(PingRequest)
} // namespace client_server_protocol
