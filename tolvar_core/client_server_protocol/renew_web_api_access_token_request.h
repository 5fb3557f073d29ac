#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for a new web API access token of a user, valid until the given time.
class RenewWebApiAccessTokenRequest : public Request {
#define RENEW_WEB_API_ACCESS_TOKEN_REQUEST_FIELDS(F) \
    F(targetUserId, "m_targetUserId", wire::Int64) \
    F(expireUtcInMillis, "m_expireUtcInMillis", wire::Int64)
    TOLVAR_REQUEST(RenewWebApiAccessTokenRequest, RENEW_WEB_API_ACCESS_TOKEN_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
