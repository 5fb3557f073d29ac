#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A viewer asks the sharing user of a room for a key frame.
class KeyFrameForScreenSharingRequiredRequest : public Request {
#define KEY_FRAME_FOR_SCREEN_SHARING_REQUIRED_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::StartsAt<wire::Int64, -1>) \
    F(screenPublisherUserId, "m_screenPublisherUserId", wire::StartsAt<wire::Int64, -1>)
    TOLVAR_REQUEST(KeyFrameForScreenSharingRequiredRequest, KEY_FRAME_FOR_SCREEN_SHARING_REQUIRED_REQUEST_FIELDS,
                   MessageOption::None)
};

class KeyFrameForScreenSharingRequiredResponse : public Response {
    TOLVAR_RESPONSE(KeyFrameForScreenSharingRequiredResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
