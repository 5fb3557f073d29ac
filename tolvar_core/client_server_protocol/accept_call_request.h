#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The callee's client accepts the call with the given id.
class AcceptCallRequest : public Request {
#define ACCEPT_CALL_REQUEST_FIELDS(F) F(callId, "m_callId", wire::ByteArray)
    TOLVAR_REQUEST(AcceptCallRequest, ACCEPT_CALL_REQUEST_FIELDS, MessageOption::None)
};

class AcceptCallResponse : public Response {
    TOLVAR_RESPONSE(AcceptCallResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
