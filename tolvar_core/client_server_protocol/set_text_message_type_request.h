#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/text_message_type.h"

namespace client_server_protocol {

// Makes a text message a regular one, an issue or a meeting.
class SetTextMessageTypeRequest : public Request {
#define SET_TEXT_MESSAGE_TYPE_REQUEST_FIELDS(F) \
    F(textMessageId, "m_textMessageId", wire::StartsAt<wire::Int64, -1>) \
    F(textMessageType, "m_textMessageType.name()", wire::Int16Enum<TextMessageType>)
    TOLVAR_REQUEST(SetTextMessageTypeRequest, SET_TEXT_MESSAGE_TYPE_REQUEST_FIELDS, MessageOption::NoNullInText)
};

class SetTextMessageTypeResponse : public Response {
    TOLVAR_RESPONSE(SetTextMessageTypeResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
