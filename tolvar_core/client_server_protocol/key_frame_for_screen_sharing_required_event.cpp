/*
 * Compiles the key frame event's read, write, text and clone functions.
 */
#include "client_server_protocol/key_frame_for_screen_sharing_required_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(KeyFrameForScreenSharingRequiredEvent)
} // namespace client_server_protocol
