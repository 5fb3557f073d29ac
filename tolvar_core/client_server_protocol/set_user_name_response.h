#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The outcome of a rename, with the user id of the request.
class SetUserNameResponse : public Response {
#define SET_USER_NAME_RESPONSE_FIELDS(F) F(userId, "m_userId", wire::Int64)
    TOLVAR_RESPONSE(SetUserNameResponse, SET_USER_NAME_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
