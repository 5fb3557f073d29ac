#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Text messages named by id; the answer holds those in rooms that the
// requester belongs to.
class TextMessagesRequest : public Request {
#define TEXT_MESSAGES_REQUEST_FIELDS(F) F(textMessageIds, "m_textMessageIds.size()", wire::Length<wire::PackedIds>)
    TOLVAR_REQUEST(TextMessagesRequest, TEXT_MESSAGES_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
