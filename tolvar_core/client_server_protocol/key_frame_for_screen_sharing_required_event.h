#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A viewer of the room needs a key frame.
class KeyFrameForScreenSharingRequiredEvent : public NetworkMessage {
#define KEY_FRAME_FOR_SCREEN_SHARING_REQUIRED_EVENT_FIELDS(F) F(roomId, "m_roomId", wire::StartsAt<wire::Int64, -1>)
    TOLVAR_EVENT(KeyFrameForScreenSharingRequiredEvent, KEY_FRAME_FOR_SCREEN_SHARING_REQUIRED_EVENT_FIELDS,
                 MessageOption::IsNullCallInText)
};

} // namespace client_server_protocol
