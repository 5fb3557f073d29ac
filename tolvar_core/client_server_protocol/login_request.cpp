/*
 * Compiles the login request; a failed read returns the null request.
 */
#include "client_server_protocol/login_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(LoginRequest)
} // namespace client_server_protocol
