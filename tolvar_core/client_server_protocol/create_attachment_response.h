#pragma once

#include "client_server_protocol/impl/attachment_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The attachment record the server created; a null attachment (empty bytes)
// when it created none.
class CreateAttachmentResponse : public Response {
#define CREATE_ATTACHMENT_RESPONSE_FIELDS(F) \
    F(attachment, "m_attachment", wire::Entity<Attachment, AttachmentSerializer>)
    TOLVAR_RESPONSE(CreateAttachmentResponse, CREATE_ATTACHMENT_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
