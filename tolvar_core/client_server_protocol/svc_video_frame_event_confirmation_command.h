#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A receiver confirms one video frame event, at its own clock's time.
class SvcVideoFrameEventConfirmationCommand : public NetworkMessage {
#define SVC_VIDEO_FRAME_EVENT_CONFIRMATION_COMMAND_FIELDS(F) \
    F(svcVideoFrameEventId, "m_svcVideoFrameEventId", wire::Int64) \
    F(clientUtcTimestampInMillis, "m_clientUtcTimestampInMillis", wire::Int64)
    TOLVAR_EVENT(SvcVideoFrameEventConfirmationCommand, SVC_VIDEO_FRAME_EVENT_CONFIRMATION_COMMAND_FIELDS,
                 MessageOption::None)
};

} // namespace client_server_protocol
