#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The outcome of a password change, with the user id of the request.
class SetUserPasswordResponse : public Response {
#define SET_USER_PASSWORD_RESPONSE_FIELDS(F) F(userId, "m_userId", wire::Int64)
    TOLVAR_RESPONSE(SetUserPasswordResponse, SET_USER_PASSWORD_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
