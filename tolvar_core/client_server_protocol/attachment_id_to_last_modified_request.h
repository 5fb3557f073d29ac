#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the last-modified times of the attachments of a room whose ids lie
// in a range, both ends included.
class AttachmentIdToLastModifiedRequest : public Request {
#define ATTACHMENT_ID_TO_LAST_MODIFIED_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(attachmentIdRange, "m_attachmentIdRange.toString()", wire::EntityIdRangeElements)
    TOLVAR_REQUEST(AttachmentIdToLastModifiedRequest, ATTACHMENT_ID_TO_LAST_MODIFIED_REQUEST_FIELDS,
                   MessageOption::None)
};

} // namespace client_server_protocol
