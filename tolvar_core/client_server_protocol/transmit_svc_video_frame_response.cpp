/*
 * Supplies the message code for the server's time stamp reply to a video frame.
 */
#include "client_server_protocol/transmit_svc_video_frame_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(TransmitSvcVideoFrameResponse)
} // namespace client_server_protocol
