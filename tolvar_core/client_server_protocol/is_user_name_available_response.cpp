/*
 * Compiles the name query's answer; a failed read returns the null response.
 */
#include "client_server_protocol/is_user_name_available_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(IsUserNameAvailableResponse)
} // namespace client_server_protocol
