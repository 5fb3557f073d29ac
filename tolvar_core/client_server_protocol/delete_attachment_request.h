#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Deletes an attachment.
class DeleteAttachmentRequest : public Request {
#define DELETE_ATTACHMENT_REQUEST_FIELDS(F) F(attachmentId, "m_attachmentId", wire::Int64)
    TOLVAR_REQUEST(DeleteAttachmentRequest, DELETE_ATTACHMENT_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

// The request id and the error alone; defined in the request's source file.
class DeleteAttachmentResponse : public Response {
    TOLVAR_RESPONSE(DeleteAttachmentResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
