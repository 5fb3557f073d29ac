/*
 * Generates the response's message code from a field list marked as secret.
 */
#include "client_server_protocol/renew_web_api_access_token_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(RenewWebApiAccessTokenResponse)
} // namespace client_server_protocol
