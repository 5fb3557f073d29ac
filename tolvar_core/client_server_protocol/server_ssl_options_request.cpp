/*
 * Generates the message code of the options request, which has no fields.
 */
#include "client_server_protocol/server_ssl_options_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(ServerSslOptionsRequest)
} // namespace client_server_protocol
