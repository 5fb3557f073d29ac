/*
 * Defines the password change request apart from its response's source file.
 */
#include "client_server_protocol/set_user_password_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetUserPasswordRequest)
} // namespace client_server_protocol
