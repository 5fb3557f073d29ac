#pragma once

#include "client_server_protocol/impl/svc_video_frame_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// One scalable video frame of a client; empty bytes are the null frame.
class TransmitSvcVideoFrameRequest : public Request {
#define TRANSMIT_SVC_VIDEO_FRAME_REQUEST_FIELDS(F) \
    F(svcVideoFrame, "m_svcVideoFrame.toString()", \
      wire::Entity<SvcVideoFrame, client_server_protocol_impl::SvcVideoFrameSerializer>)
    TOLVAR_REQUEST(TransmitSvcVideoFrameRequest, TRANSMIT_SVC_VIDEO_FRAME_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
