#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A user types in a room, possibly editing one of its messages (-1: none). The
// edited message travels only when there is one, so a plain notice has three
// elements.
class TypingStateBroadcast : public NetworkMessage {
#define TYPING_STATE_BROADCAST_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(roomId, "m_roomId", wire::Int64) \
    F(isTyping, "m_isTyping", wire::Bool) \
    F(editingTextMessageId, "m_editingTextMessageId", \
      wire::Optional<wire::Int64, wire::IfCountAtLeast<4>, wire::Fixed<-1>>)
    TOLVAR_EVENT(TypingStateBroadcast, TYPING_STATE_BROADCAST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
