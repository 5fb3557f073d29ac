#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// One frame of a shared screen, passed on to the room.
class ScreenVideoFrameEvent : public NetworkMessage {
#define SCREEN_VIDEO_FRAME_EVENT_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(screenPublisherUserId, "m_screenPublisherUserId", wire::Int64) \
    F(screenVideoFrameData, "m_screenVideoFrameData.length()", wire::Length<wire::ByteArray>)
    TOLVAR_EVENT(ScreenVideoFrameEvent, SCREEN_VIDEO_FRAME_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
