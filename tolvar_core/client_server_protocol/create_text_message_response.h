#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The id of the created message; -1 in an error response and in the null one.
class CreateTextMessageResponse : public Response {
#define CREATE_TEXT_MESSAGE_RESPONSE_FIELDS(F) \
    F(createdTextMessageId, "m_createdTextMessageId", wire::StartsAt<wire::Int64, -1>)
    TOLVAR_RESPONSE(CreateTextMessageResponse, CREATE_TEXT_MESSAGE_RESPONSE_FIELDS, MessageOption::None)

    // The handler's answer on success: no error.
    CreateTextMessageResponse(qint32 requestId, qint64 createdTextMessageId)
        : CreateTextMessageResponse(requestId, ResponseError(), createdTextMessageId)
    {
    }
};

} // namespace client_server_protocol
