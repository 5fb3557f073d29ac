#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The sender stopped sharing its screen in a room.
class NotifyScreenSharingFinishedCommand : public NetworkMessage {
#define NOTIFY_SCREEN_SHARING_FINISHED_COMMAND_FIELDS(F) F(roomId, "m_roomId", wire::Int64)
    TOLVAR_EVENT(NotifyScreenSharingFinishedCommand, NOTIFY_SCREEN_SHARING_FINISHED_COMMAND_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
