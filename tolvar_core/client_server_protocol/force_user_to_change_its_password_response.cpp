/*
 * Defines the functions of the response that carries a temporary password.
 */
#include "client_server_protocol/force_user_to_change_its_password_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(ForceUserToChangeItsPasswordResponse)
} // namespace client_server_protocol
