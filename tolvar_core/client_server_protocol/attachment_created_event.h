#pragma once

#include "client_server_protocol/impl/attachment_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A new attachment record; empty bytes are the null attachment.
class AttachmentCreatedEvent : public NetworkMessage {
#define ATTACHMENT_CREATED_EVENT_FIELDS(F) \
    F(attachment, "m_attachment.toString()", wire::Entity<Attachment, AttachmentSerializer>)
    TOLVAR_EVENT(AttachmentCreatedEvent, ATTACHMENT_CREATED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
