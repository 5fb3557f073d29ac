#pragma once

#include "client_server_protocol/impl/svc_video_frame_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// One video frame passed on to a receiving client, which confirms it by the
// event id; empty frame bytes stand for a null frame. Copies share the
// layers' bytes.
class SvcVideoFrameEvent : public NetworkMessage {
#define SVC_VIDEO_FRAME_EVENT_FIELDS(F) \
    F(svcVideoFrameEventId, "m_svcVideoFrameEventId", wire::Int64) \
    F(senderUserId, "m_senderUserId", wire::Int64) \
    F(svcVideoFrame, "m_svcVideoFrame.toString()", \
      wire::Entity<SvcVideoFrame, client_server_protocol_impl::SvcVideoFrameSerializer>)
    TOLVAR_EVENT(SvcVideoFrameEvent, SVC_VIDEO_FRAME_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
