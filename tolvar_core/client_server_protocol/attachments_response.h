#pragma once

#include "client_server_protocol/impl/attachment_serializer.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The attachment records asked for by id. No error element on the wire; the
// text shows the number of records only.
class AttachmentsResponse : public Response {
#define ATTACHMENTS_RESPONSE_FIELDS(F) \
    F(attachments, "m_attachments.size()", wire::Length<wire::Entity<AttachmentList, AttachmentSerializer>>)
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(AttachmentsResponse, ATTACHMENTS_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
