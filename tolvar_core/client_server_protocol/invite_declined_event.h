/*
 * Declares the event that carries the room and the user who declined.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The invited user declined.
class InviteDeclinedEvent : public NetworkMessage {
// The order here is also the constructor's parameter order, and the compiler cannot notice two
// swapped ids.
#define INVITE_DECLINED_EVENT_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(recipientUserId, "m_recipientUserId", wire::Int64)
    TOLVAR_EVENT(InviteDeclinedEvent, INVITE_DECLINED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
