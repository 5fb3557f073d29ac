/*
 * Compiles the login answer; a failed read returns the null response.
 */
#include "client_server_protocol/login_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(LoginResponse)
} // namespace client_server_protocol
