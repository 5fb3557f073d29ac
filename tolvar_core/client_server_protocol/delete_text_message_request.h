#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Deletes a message with its discussion replies and attachments. The server
// builds one itself, with request id 0, to ask the permission check.
class DeleteTextMessageRequest : public Request {
#define DELETE_TEXT_MESSAGE_REQUEST_FIELDS(F) F(textMessageId, "m_textMessageId", wire::Int64)
    TOLVAR_REQUEST(DeleteTextMessageRequest, DELETE_TEXT_MESSAGE_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

class DeleteTextMessageResponse : public Response {
    TOLVAR_RESPONSE(DeleteTextMessageResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
