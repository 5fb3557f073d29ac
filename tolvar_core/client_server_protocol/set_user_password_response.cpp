/*
 * Defines the password change response, which names the account by id.
 */
#include "client_server_protocol/set_user_password_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetUserPasswordResponse)
} // namespace client_server_protocol
