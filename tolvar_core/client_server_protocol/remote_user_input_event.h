#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// One input event of a controlling user for a controlled screen, passed on as
// received; the sender is checked by the handler, not here.
class RemoteUserInputEvent : public NetworkMessage {
#define REMOTE_USER_INPUT_EVENT_FIELDS(F) \
    F(roomId, "m_roomId", wire::StartsAt<wire::Int64, -1>) \
    F(masterUserId, "m_masterUserId", wire::StartsAt<wire::Int64, -1>) \
    F(slaveUserId, "m_slaveUserId", wire::StartsAt<wire::Int64, -1>) \
    F(eventData, "m_eventData", wire::SizeText<wire::ByteArray>)
    TOLVAR_EVENT(RemoteUserInputEvent, REMOTE_USER_INPUT_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
