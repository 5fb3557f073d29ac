#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A user calls the receiver in a room.
class IncomingCallEvent : public NetworkMessage {
#define INCOMING_CALL_EVENT_FIELDS(F) \
    F(callId, "m_callId", wire::Hex<wire::ByteArray>) \
    F(roomId, "m_roomId", wire::Int64) \
    F(callerUserId, "m_callerUserId", wire::Int64)
    TOLVAR_EVENT(IncomingCallEvent, INCOMING_CALL_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
