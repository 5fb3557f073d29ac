#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The caller's client rings one user in one room under a call id that it
// chose; the id is opaque bytes, printed in hexadecimal.
class StartCallRequest : public Request {
#define START_CALL_REQUEST_FIELDS(F) \
    F(callId, "m_callId", wire::ByteArray) \
    F(roomId, "m_roomId", wire::Int64) \
    F(calleeUserId, "m_calleeUserId", wire::Int64)
    TOLVAR_REQUEST(StartCallRequest, START_CALL_REQUEST_FIELDS, MessageOption::None)
};

class StartCallResponse : public Response {
    TOLVAR_RESPONSE(StartCallResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
