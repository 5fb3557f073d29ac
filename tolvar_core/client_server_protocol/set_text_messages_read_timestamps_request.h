#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Marks text messages as read: at the given times, one per message, or (no
// times) now.
class SetTextMessagesReadTimestampsRequest : public Request {
#define SET_TEXT_MESSAGES_READ_TIMESTAMPS_REQUEST_FIELDS(F) \
    F(textMessageIds, "m_textMessageIds.size()", wire::Length<wire::Int64Vector>) \
    F(readTimestamps, "m_readTimestamps.size()", \
      wire::Length<wire::Optional<wire::Int64Vector, wire::IfCountAtLeast<3>>>)
    TOLVAR_REQUEST(SetTextMessagesReadTimestampsRequest, SET_TEXT_MESSAGES_READ_TIMESTAMPS_REQUEST_FIELDS,
                   MessageOption::None)
};

class SetTextMessagesReadTimestampsResponse : public Response {
    TOLVAR_RESPONSE(SetTextMessagesReadTimestampsResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
