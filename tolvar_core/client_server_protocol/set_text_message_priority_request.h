/*
 * Declares the message pair that changes the priority of one text message.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/text_message_priority.h"

namespace client_server_protocol {

// The new priority of a text message.
class SetTextMessagePriorityRequest : public Request {
// The message id starts at -1; the priority travels as an 8-bit number, while the text shows its
// name.
#define SET_TEXT_MESSAGE_PRIORITY_REQUEST_FIELDS(F) \
    F(textMessageId, "m_textMessageId", wire::StartsAt<wire::Int64, -1>) \
    F(textMessagePriority, "m_textMessagePriority.name()", wire::Int8Enum<TextMessagePriority>)
    TOLVAR_REQUEST(SetTextMessagePriorityRequest, SET_TEXT_MESSAGE_PRIORITY_REQUEST_FIELDS, MessageOption::NoNullInText)
};

// The request id and the error alone.
class SetTextMessagePriorityResponse : public Response {
    TOLVAR_RESPONSE(SetTextMessagePriorityResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
