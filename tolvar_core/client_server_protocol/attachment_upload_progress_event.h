#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// How many bytes of an attachment's file the server holds so far.
class AttachmentUploadProgressEvent : public NetworkMessage {
#define ATTACHMENT_UPLOAD_PROGRESS_EVENT_FIELDS(F) \
    F(attachmentId, "m_attachmentId", wire::Int64) \
    F(numberOfBytesDone, "m_numberOfBytesDone", wire::Int64)
    TOLVAR_EVENT(AttachmentUploadProgressEvent, ATTACHMENT_UPLOAD_PROGRESS_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
