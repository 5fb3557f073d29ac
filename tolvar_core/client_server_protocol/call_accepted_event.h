#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The called user accepted the call.
class CallAcceptedEvent : public NetworkMessage {
#define CALL_ACCEPTED_EVENT_FIELDS(F) F(callId, "m_callId", wire::Hex<wire::ByteArray>)
    TOLVAR_EVENT(CallAcceptedEvent, CALL_ACCEPTED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
