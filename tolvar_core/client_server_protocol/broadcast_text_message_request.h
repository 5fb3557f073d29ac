#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/text_markup_type.h"
#include "persistent_data_entities/text_message_broadcast_recipients.h"
#include "persistent_data_entities/text_message_type.h"

namespace client_server_protocol {

// One text message for many users or rooms. Unreadable recipients are not
// refused: their reader logs them and gives nobody.
class BroadcastTextMessageRequest : public Request {
#define BROADCAST_TEXT_MESSAGE_REQUEST_FIELDS(F) \
    F(recipients, "m_recipients.toString()", wire::Blob<TextMessageBroadcastRecipients>) \
    F(textMessageType, "m_textMessageType.name()", wire::Int16Enum<TextMessageType>) \
    F(textMarkupType, "m_textMarkupType.name()", wire::Int8Enum<TextMarkupType>) \
    F(text, "m_text", wire::String) \
    F(properties, "m_properties.length()", wire::Length<wire::ByteArray>)
    TOLVAR_REQUEST(BroadcastTextMessageRequest, BROADCAST_TEXT_MESSAGE_REQUEST_FIELDS, MessageOption::None)
};

class BroadcastTextMessageResponse : public Response {
    TOLVAR_RESPONSE(BroadcastTextMessageResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
