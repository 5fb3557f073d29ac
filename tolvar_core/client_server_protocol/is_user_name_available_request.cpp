/*
 * Compiles the name query; a failed read returns the null request.
 */
#include "client_server_protocol/is_user_name_available_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(IsUserNameAvailableRequest)
} // namespace client_server_protocol
