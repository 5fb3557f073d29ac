#pragma once

#include "client_server_protocol/impl/text_message_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The messages found for a TextMessagesRequest. No error element on the wire.
// The encoding holds the longest prefix of the list whose elements fit in
// TextMessageSerializer::MaxReplyListBytes and logs how many it left out; the
// receiver tells the missing ones by their ids. The object keeps its full list.
class TextMessagesResponse : public Response {
#define TEXT_MESSAGES_RESPONSE_FIELDS(F) \
    F(textMessages, "m_textMessages.size()", \
      wire::FollowedByReserved<wire::Length<wire::Entity<TextMessageList, TextMessageSerializer>>>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(TextMessagesResponse, TEXT_MESSAGES_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
