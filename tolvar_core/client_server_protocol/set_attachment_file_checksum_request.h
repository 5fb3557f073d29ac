#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The SHA-1 digest of the whole file that the client uploads, against which
// the server checks the upload; its length is not checked here. The text
// always begins with "isNull()" and shows the checksum in hexadecimal.
class SetAttachmentFileChecksumRequest : public Request {
#define SET_ATTACHMENT_FILE_CHECKSUM_REQUEST_FIELDS(F) \
    F(attachmentId, "m_attachmentId", wire::Int64) \
    F(attachmentFileChecksum, "m_attachmentFileChecksum", wire::ByteArray)
    TOLVAR_REQUEST(SetAttachmentFileChecksumRequest, SET_ATTACHMENT_FILE_CHECKSUM_REQUEST_FIELDS,
                   MessageOption::IsNullCallInText)
};

// The request id and the error alone; defined in the request's source file.
class SetAttachmentFileChecksumResponse : public Response {
    TOLVAR_RESPONSE(SetAttachmentFileChecksumResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
