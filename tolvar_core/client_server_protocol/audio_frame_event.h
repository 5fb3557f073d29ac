#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// One audio frame passed on to a listener, with its speaker and channel.
class AudioFrameEvent : public NetworkMessage {
#define AUDIO_FRAME_EVENT_FIELDS(F) \
    F(senderUserId, "m_senderUserId", wire::Int64) \
    F(audioChannelId, "m_audioChannelId", wire::Int32) \
    F(serializedAudioFrame, "m_serializedAudioFrame.size()", wire::Length<wire::ByteArray>)
    TOLVAR_EVENT(AudioFrameEvent, AUDIO_FRAME_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
