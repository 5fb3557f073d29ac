#pragma once

#include "client_server_protocol/login_response_status.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The answer to a login. Its outcome travels in the status alone: an error
// response reaches the client as UnknownError, an empty session id, user id 0
// and false. Failed logins pass an empty session id and user id -1.
class LoginResponse : public Response {
    // Old servers' three-element answers carry no user id: -1, as for a failure.
#define LOGIN_RESPONSE_FIELDS(F) \
    F(status, "m_status.name()", wire::Int8Enum<LoginResponseStatus>) \
    F(userSessionId, "m_userSessionId", wire::Secret<wire::ByteArray>) \
    F(userId, "m_userId", wire::Optional<wire::Int64, wire::IfPresent, wire::Fixed<-1>>) \
    F(isCloudModeEnabled, "m_isCloudModeEnabled", wire::Optional<wire::Bool>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(LoginResponse, LOGIN_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
