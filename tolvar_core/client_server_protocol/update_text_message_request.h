#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/text_markup_type.h"
#include "persistent_data_entities/text_message_type.h"

namespace client_server_protocol {

// New content of one of the requester's text messages; the properties travel as
// their blob, which the handler reads.
class UpdateTextMessageRequest : public Request {
#define UPDATE_TEXT_MESSAGE_REQUEST_FIELDS(F) \
    F(textMessageId, "m_textMessageId", wire::Int64) \
    F(textMessageType, "m_textMessageType.name()", wire::Int16Enum<TextMessageType>) \
    F(textMarkupType, "m_textMarkupType.name()", wire::Int8Enum<TextMarkupType>) \
    F(text, "m_text", wire::String) \
    F(properties, "m_properties.size()", wire::Length<wire::ByteArray>)
    TOLVAR_REQUEST(UpdateTextMessageRequest, UPDATE_TEXT_MESSAGE_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
