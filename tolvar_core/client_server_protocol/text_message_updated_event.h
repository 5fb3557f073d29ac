#pragma once

#include "client_server_protocol/impl/text_message_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A changed text message, laid out as TextMessageCreatedEvent.
class TextMessageUpdatedEvent : public NetworkMessage {
#define TEXT_MESSAGE_UPDATED_EVENT_FIELDS(F) \
    F(textMessage, "m_textMessage.toString()", \
      wire::FollowedByReserved<wire::Entity<TextMessage, TextMessageSerializer>>)
    TOLVAR_EVENT(TextMessageUpdatedEvent, TEXT_MESSAGE_UPDATED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
