#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the last-modified times of the text messages of a room whose ids lie
// in a range, both ends included.
class TextMessageIdToLastModifiedRequest : public Request {
#define TEXT_MESSAGE_ID_TO_LAST_MODIFIED_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(textMessageIdRange, "m_textMessageIdRange.toString()", wire::EntityIdRangeElements)
    TOLVAR_REQUEST(TextMessageIdToLastModifiedRequest, TEXT_MESSAGE_ID_TO_LAST_MODIFIED_REQUEST_FIELDS,
                   MessageOption::None)
};

} // namespace client_server_protocol
