#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// How much of an attachment's file the server holds. No error element on the
// wire.
class AttachmentFileInfoResponse : public Response {
#define ATTACHMENT_FILE_INFO_RESPONSE_FIELDS(F) \
    F(attachmentId, "m_attachmentId", wire::Int64) \
    F(isFileExistOnServer, "m_isFileExistOnServer", wire::Bool) \
    F(uploadedPartSize, "m_uploadedPartSize", wire::Int64)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(AttachmentFileInfoResponse, ATTACHMENT_FILE_INFO_RESPONSE_FIELDS,
                                          MessageOption::None)
};

} // namespace client_server_protocol
