#include "client_server_protocol/svc_video_frame_event_confirmation_command.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(SvcVideoFrameEventConfirmationCommand)
} // namespace client_server_protocol
