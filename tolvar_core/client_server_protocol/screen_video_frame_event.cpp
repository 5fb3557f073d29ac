/*
 * Generates the frame event's message code; its text shows the frame's length.
 */
#include "client_server_protocol/screen_video_frame_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(ScreenVideoFrameEvent)
} // namespace client_server_protocol
