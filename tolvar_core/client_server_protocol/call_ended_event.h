#pragma once

#include "client_server_protocol/call_end_reason.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A call ended, and why; an unknown reason reads as Failed.
class CallEndedEvent : public NetworkMessage {
#define CALL_ENDED_EVENT_FIELDS(F) \
    F(callId, "m_callId", wire::Hex<wire::ByteArray>) \
    F(reason, "m_reason", wire::Int8Enum<CallEndReason>)
    TOLVAR_EVENT(CallEndedEvent, CALL_ENDED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
