/*
 * Defines the rename response, which hands back the request's user id.
 */
#include "client_server_protocol/set_user_name_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetUserNameResponse)
} // namespace client_server_protocol
