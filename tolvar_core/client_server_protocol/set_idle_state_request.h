#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Whether the sending session is idle.
class SetIdleStateRequest : public Request {
#define SET_IDLE_STATE_REQUEST_FIELDS(F) F(isIdleState, "m_isIdleState", wire::Bool)
    TOLVAR_REQUEST(SetIdleStateRequest, SET_IDLE_STATE_REQUEST_FIELDS, MessageOption::None)
};

// The request id and the error alone; defined in the request's source file.
class SetIdleStateResponse : public Response {
    TOLVAR_RESPONSE(SetIdleStateResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
