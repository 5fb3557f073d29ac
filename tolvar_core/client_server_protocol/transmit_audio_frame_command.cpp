/*
 * Supplies the message code for sending one encoded audio frame.
 */
#include "client_server_protocol/transmit_audio_frame_command.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(TransmitAudioFrameCommand)
} // namespace client_server_protocol
