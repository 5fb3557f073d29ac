#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A user of the room nudged the receiver.
class NudgeEvent : public NetworkMessage {
#define NUDGE_EVENT_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(senderUserId, "m_senderUserId", wire::Int64)
    TOLVAR_EVENT(NudgeEvent, NUDGE_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
