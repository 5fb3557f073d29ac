/*
 * Compiles the session-binding request; arguments that fail to read yield the null request.
 */
#include "client_server_protocol/init_connection_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(InitConnectionRequest)
} // namespace client_server_protocol
