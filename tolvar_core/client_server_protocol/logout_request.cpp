/*
 * Compiles the logout request and its response, neither of which has fields.
 */
#include "client_server_protocol/logout_request.h"

#include "client_server_protocol/logout_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(LogoutRequest)
TOLVAR_DEFINE_MESSAGE(LogoutResponse)
} // namespace client_server_protocol
