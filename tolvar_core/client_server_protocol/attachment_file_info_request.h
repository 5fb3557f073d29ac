#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for an attachment's file information.
class AttachmentFileInfoRequest : public Request {
#define ATTACHMENT_FILE_INFO_REQUEST_FIELDS(F) F(attachmentId, "m_attachmentId", wire::Int64)
    TOLVAR_REQUEST(AttachmentFileInfoRequest, ATTACHMENT_FILE_INFO_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
