#pragma once

#include "client_server_protocol/attachment_created_event.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A changed attachment record, laid out as AttachmentCreatedEvent.
class AttachmentUpdatedEvent : public NetworkMessage {
#define ATTACHMENT_UPDATED_EVENT_FIELDS(F) ATTACHMENT_CREATED_EVENT_FIELDS(F)
    TOLVAR_EVENT(AttachmentUpdatedEvent, ATTACHMENT_UPDATED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
