#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The id of the updated message; -1 in an error response and in the null one.
class UpdateTextMessageResponse : public Response {
#define UPDATE_TEXT_MESSAGE_RESPONSE_FIELDS(F) \
    F(updatedTextMessageId, "m_updatedTextMessageId", wire::StartsAt<wire::Int64, -1>)
    TOLVAR_RESPONSE(UpdateTextMessageResponse, UPDATE_TEXT_MESSAGE_RESPONSE_FIELDS, MessageOption::None)

    // The handler's answer on success: no error.
    UpdateTextMessageResponse(qint32 requestId, qint64 updatedTextMessageId)
        : UpdateTextMessageResponse(requestId, ResponseError(), updatedTextMessageId)
    {
    }
};

} // namespace client_server_protocol
