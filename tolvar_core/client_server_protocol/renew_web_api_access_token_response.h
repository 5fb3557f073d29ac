#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The new web API access token: a secret of the user, never shown.
class RenewWebApiAccessTokenResponse : public Response {
#define RENEW_WEB_API_ACCESS_TOKEN_RESPONSE_FIELDS(F) \
    F(webApiAccessToken, "m_webApiAccessToken", wire::Secret<wire::ByteArray>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(RenewWebApiAccessTokenResponse, RENEW_WEB_API_ACCESS_TOKEN_RESPONSE_FIELDS,
                                          MessageOption::None)
};

} // namespace client_server_protocol
