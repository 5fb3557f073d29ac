#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/text_markup_type.h"
#include "persistent_data_entities/text_message_type.h"

namespace client_server_protocol {

// A new text message of the requester in a room, or a reply in the discussion
// under a message. Its attachments follow in messages of their own; the
// properties travel as their blob, which the handler reads.
class CreateTextMessageRequest : public Request {
#define CREATE_TEXT_MESSAGE_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(parentTextMessageId, "m_parentTextMessageId", wire::Int64) \
    F(textMessageType, "m_textMessageType.name()", wire::Int16Enum<TextMessageType>) \
    F(textMarkupType, "m_textMarkupType.name()", wire::Int8Enum<TextMarkupType>) \
    F(text, "m_text", wire::String) \
    F(properties, "m_properties.length()", wire::Length<wire::ByteArray>)
    TOLVAR_REQUEST(CreateTextMessageRequest, CREATE_TEXT_MESSAGE_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
