/*
 * Generates the response's message code; its options record travels as one blob.
 */
#include "client_server_protocol/server_ssl_options_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(ServerSslOptionsResponse)
} // namespace client_server_protocol
