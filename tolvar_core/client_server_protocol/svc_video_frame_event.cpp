#include "client_server_protocol/svc_video_frame_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SvcVideoFrameEvent)
} // namespace client_server_protocol
