#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// An attachment's thumbnail as it was stored. The text shows its size only.
class AttachmentThumbnailResponse : public Response {
#define ATTACHMENT_THUMBNAIL_RESPONSE_FIELDS(F) \
    F(attachmentId, "m_attachmentId", wire::Int64) \
    F(thumbnailImageData, "m_thumbnailImageData.length()", wire::Length<wire::ByteArray>)
    TOLVAR_RESPONSE(AttachmentThumbnailResponse, ATTACHMENT_THUMBNAIL_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
