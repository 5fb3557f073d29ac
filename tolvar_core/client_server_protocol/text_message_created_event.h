#pragma once

#include "client_server_protocol/impl/text_message_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A new text message, followed by a reserved element.
class TextMessageCreatedEvent : public NetworkMessage {
#define TEXT_MESSAGE_CREATED_EVENT_FIELDS(F) \
    F(textMessage, "m_textMessage.toString()", \
      wire::FollowedByReserved<wire::Entity<TextMessage, TextMessageSerializer>>)
    TOLVAR_EVENT(TextMessageCreatedEvent, TEXT_MESSAGE_CREATED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
