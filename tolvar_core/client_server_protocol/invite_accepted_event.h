/*
 * Declares the event that carries the room and the user who accepted.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The invited user accepted.
class InviteAcceptedEvent : public NetworkMessage {
// Both ids are 64-bit integers: swapping these lines would still read, but exchange room and user.
#define INVITE_ACCEPTED_EVENT_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(recipientUserId, "m_recipientUserId", wire::Int64)
    TOLVAR_EVENT(InviteAcceptedEvent, INVITE_ACCEPTED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
