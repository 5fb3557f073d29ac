/*
 * Defines the functions of the response that carries one user entity.
 */
#include "client_server_protocol/create_user_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(CreateUserResponse)
} // namespace client_server_protocol
