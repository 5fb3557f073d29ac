/*
 * Generates the message code of the frame upload and of its answer.
 */
#include "client_server_protocol/send_screen_video_frame_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SendScreenVideoFrameRequest)
TOLVAR_DEFINE_MESSAGE(SendScreenVideoFrameResponse)
} // namespace client_server_protocol
