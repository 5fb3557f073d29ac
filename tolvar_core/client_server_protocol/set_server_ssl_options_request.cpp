/*
 * Defines the TLS options request and also its response, which is declared in a header of its own.
 */
#include "client_server_protocol/set_server_ssl_options_request.h"

#include "client_server_protocol/set_server_ssl_options_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SetServerSslOptionsRequest)
TOLVAR_DEFINE_MESSAGE(SetServerSslOptionsResponse)
} // namespace client_server_protocol
