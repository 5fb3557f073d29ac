#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The receiver was invited into a room.
class InviteReceivedEvent : public NetworkMessage {
#define INVITE_RECEIVED_EVENT_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(senderUserId, "m_senderUserId", wire::Int64)
    TOLVAR_EVENT(InviteReceivedEvent, INVITE_RECEIVED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
