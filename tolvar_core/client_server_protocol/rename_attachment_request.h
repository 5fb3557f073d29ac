#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Gives an attachment a new file name; an empty name reads here, the
// handler refuses it.
class RenameAttachmentRequest : public Request {
#define RENAME_ATTACHMENT_REQUEST_FIELDS(F) \
    F(attachmentId, "m_attachmentId", wire::Int64) \
    F(attachmentFileName, "m_attachmentFileName", wire::String)
    TOLVAR_REQUEST(RenameAttachmentRequest, RENAME_ATTACHMENT_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

// The request id and the error alone; defined in the request's source file.
class RenameAttachmentResponse : public Response {
    TOLVAR_RESPONSE(RenameAttachmentResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
