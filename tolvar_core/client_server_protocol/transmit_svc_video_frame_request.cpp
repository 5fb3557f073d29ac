/*
 * Supplies the message code for sending one scalable video frame.
 */
#include "client_server_protocol/transmit_svc_video_frame_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(TransmitSvcVideoFrameRequest)
} // namespace client_server_protocol
