#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A user stopped sharing their screen in a room.
class ScreenSharingFinishedEvent : public NetworkMessage {
#define SCREEN_SHARING_FINISHED_EVENT_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(screenPublisherUserId, "m_screenPublisherUserId", wire::Int64)
    TOLVAR_EVENT(ScreenSharingFinishedEvent, SCREEN_SHARING_FINISHED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
