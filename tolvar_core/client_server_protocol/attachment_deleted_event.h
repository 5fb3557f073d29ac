/*
 * Declares the event that tells of a deleted attachment by its id alone.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// An attachment was deleted.
class AttachmentDeletedEvent : public NetworkMessage {
// The id is the whole payload; no attachment record comes with it.
#define ATTACHMENT_DELETED_EVENT_FIELDS(F) F(attachmentId, "m_attachmentId", wire::Int64)
    TOLVAR_EVENT(AttachmentDeletedEvent, ATTACHMENT_DELETED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
