#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Stores an attachment's thumbnail unchanged; empty image bytes remove the
// stored one. The text always begins with "isNull()" and shows the image's
// size only.
class SetAttachmentThumbnailRequest : public Request {
#define SET_ATTACHMENT_THUMBNAIL_REQUEST_FIELDS(F) \
    F(attachmentId, "m_attachmentId", wire::Int64) \
    F(thumbnailImageData, "m_thumbnailImageData.length()", wire::Length<wire::ByteArray>)
    TOLVAR_REQUEST(SetAttachmentThumbnailRequest, SET_ATTACHMENT_THUMBNAIL_REQUEST_FIELDS,
                   MessageOption::IsNullCallInText)
};

// The request id and the error alone; defined in the request's source file.
class SetAttachmentThumbnailResponse : public Response {
    TOLVAR_RESPONSE(SetAttachmentThumbnailResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
