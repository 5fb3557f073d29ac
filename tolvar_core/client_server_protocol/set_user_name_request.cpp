/*
 * Defines the rename request here; its response has its own source file.
 */
#include "client_server_protocol/set_user_name_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetUserNameRequest)
} // namespace client_server_protocol
