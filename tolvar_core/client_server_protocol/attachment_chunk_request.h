#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for a byte range of an attachment's file; 1,024,000 bytes unless given.
// The length is carried as sent: the handler bounds it.
class AttachmentChunkRequest : public Request {
#define ATTACHMENT_CHUNK_REQUEST_FIELDS(F) \
    F(attachmentId, "m_attachmentId", wire::Int64) \
    F(dataChunkOffset, "m_dataChunkOffset", wire::Int64) \
    F(dataChunkLength, "m_dataChunkLength", wire::Optional<wire::Int32, wire::IfCountAtLeast<4>, wire::Fixed<1024000>>)
    TOLVAR_REQUEST(AttachmentChunkRequest, ATTACHMENT_CHUNK_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
