#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Confirms one uploaded chunk of an attachment's file.
class AppendAttachmentChunkResponse : public Response {
#define APPEND_ATTACHMENT_CHUNK_RESPONSE_FIELDS(F) F(attachmentId, "m_attachmentId", wire::Int64)
    TOLVAR_RESPONSE(AppendAttachmentChunkResponse, APPEND_ATTACHMENT_CHUNK_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
