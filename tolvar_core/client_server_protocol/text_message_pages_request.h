#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the text message pages of one room. The page size is read only
// from a list of exactly three elements; any other count gives 10. The text
// always shows "isNull()".
class TextMessagePagesRequest : public Request {
#define TEXT_MESSAGE_PAGES_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(textMessagesPerPage, "m_textMessagesPerPage", wire::Optional<wire::Int32, wire::IfCountIs<3>, wire::Fixed<10>>)
    TOLVAR_REQUEST(TextMessagePagesRequest, TEXT_MESSAGE_PAGES_REQUEST_FIELDS, MessageOption::IsNullCallInText)
};

} // namespace client_server_protocol
