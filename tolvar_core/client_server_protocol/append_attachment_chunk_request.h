#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The next chunk of an attachment's file, at its byte position.
class AppendAttachmentChunkRequest : public Request {
#define APPEND_ATTACHMENT_CHUNK_REQUEST_FIELDS(F) \
    F(attachmentId, "m_attachmentId", wire::Int64) \
    F(chunkOffset, "m_chunkOffset", wire::Int64) \
    F(chunkData, "m_chunkData.size()", wire::Length<wire::ByteArray>)
    TOLVAR_REQUEST(AppendAttachmentChunkRequest, APPEND_ATTACHMENT_CHUNK_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
