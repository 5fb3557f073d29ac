/*
 * Defines the functions of a request that has no fields.
 */
#include "client_server_protocol/directory_server_options_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(DirectoryServerOptionsRequest)
} // namespace client_server_protocol
