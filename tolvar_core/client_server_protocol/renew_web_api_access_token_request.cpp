/*
 * Generates the token request's message code; its response has its own source file.
 */
#include "client_server_protocol/renew_web_api_access_token_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(RenewWebApiAccessTokenRequest)
} // namespace client_server_protocol
