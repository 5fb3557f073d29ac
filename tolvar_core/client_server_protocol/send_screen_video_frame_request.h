/*
 * Declares the request that carries a frame and its answer without fields.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// One frame of the sender's shared screen in a room.
class SendScreenVideoFrameRequest : public Request {
// The room id is -1 until it is set or read; the text shows the frame's length, not its bytes.
#define SEND_SCREEN_VIDEO_FRAME_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::StartsAt<wire::Int64, -1>) \
    F(screenVideoFrameData, "m_screenVideoFrameData.length()", wire::Length<wire::ByteArray>)
    TOLVAR_REQUEST(SendScreenVideoFrameRequest, SEND_SCREEN_VIDEO_FRAME_REQUEST_FIELDS, MessageOption::None)
};

// Defined in the request's source file.
class SendScreenVideoFrameResponse : public Response {
    TOLVAR_RESPONSE(SendScreenVideoFrameResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
