/*
 * Defines the functions of the response that carries the options record.
 */
#include "client_server_protocol/directory_server_options_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(DirectoryServerOptionsResponse)
} // namespace client_server_protocol
