#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// One downloaded chunk of an attachment's file, beginning at the offset. The
// text shows the chunk's size, never its bytes; copies share the bytes.
class AttachmentChunkResponse : public Response {
#define ATTACHMENT_CHUNK_RESPONSE_FIELDS(F) \
    F(attachmentId, "m_attachmentId", wire::Int64) \
    F(offset, "m_offset", wire::Int64) \
    F(data, "m_data.size()", wire::Length<wire::ByteArray>)
    TOLVAR_RESPONSE(AttachmentChunkResponse, ATTACHMENT_CHUNK_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
