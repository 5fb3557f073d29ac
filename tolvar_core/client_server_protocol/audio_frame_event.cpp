/*
 * Defines AudioFrameEvent's members; the frame itself stays an opaque byte array.
 */
#include "client_server_protocol/audio_frame_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(AudioFrameEvent)
} // namespace client_server_protocol
