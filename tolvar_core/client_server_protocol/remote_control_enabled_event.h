#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The users who may control a user's shared screen in a room (none: nobody).
class RemoteControlEnabledEvent : public NetworkMessage {
#define REMOTE_CONTROL_ENABLED_EVENT_FIELDS(F) \
    F(allowerUserId, "m_allowerUserId", wire::StartsAt<wire::Int64, -1>) \
    F(roomId, "m_roomId", wire::StartsAt<wire::Int64, -1>) \
    F(enabledUserIds, "m_enabledUserIds", wire::JoinedIds<wire::Int64Vector, '[', ']'>)
    TOLVAR_EVENT(RemoteControlEnabledEvent, REMOTE_CONTROL_ENABLED_EVENT_FIELDS, MessageOption::IsNullCallInText)
};

} // namespace client_server_protocol
