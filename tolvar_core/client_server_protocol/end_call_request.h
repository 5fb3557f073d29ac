#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Either side ends the call with the given id.
class EndCallRequest : public Request {
#define END_CALL_REQUEST_FIELDS(F) F(callId, "m_callId", wire::ByteArray)
    TOLVAR_REQUEST(EndCallRequest, END_CALL_REQUEST_FIELDS, MessageOption::None)
};

class EndCallResponse : public Response {
    TOLVAR_RESPONSE(EndCallResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
