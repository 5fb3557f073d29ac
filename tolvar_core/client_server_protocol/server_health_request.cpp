/*
 * Generates the message code of a request that has no fields.
 */
#include "client_server_protocol/server_health_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(ServerHealthRequest)
} // namespace client_server_protocol
