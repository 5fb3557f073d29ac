#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// One encoded audio frame of a client, in the clients' own form.
class TransmitAudioFrameCommand : public NetworkMessage {
#define TRANSMIT_AUDIO_FRAME_COMMAND_FIELDS(F) \
    F(serializedAudioFrame, "m_serializedAudioFrame.size()", wire::Length<wire::ByteArray>)
    TOLVAR_EVENT(TransmitAudioFrameCommand, TRANSMIT_AUDIO_FRAME_COMMAND_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
