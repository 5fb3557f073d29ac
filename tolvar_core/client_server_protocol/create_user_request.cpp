/*
 * Defines the functions of the request carrying a user name and password.
 */
#include "client_server_protocol/create_user_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(CreateUserRequest)
} // namespace client_server_protocol
