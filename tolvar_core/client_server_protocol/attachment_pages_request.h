#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the attachment pages of a room; 10 per page unless the list has
// exactly three elements.
class AttachmentPagesRequest : public Request {
#define ATTACHMENT_PAGES_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(attachmentsPerPage, "m_attachmentsPerPage", wire::Optional<wire::Int32, wire::IfCountIs<3>, wire::Fixed<10>>)
    TOLVAR_REQUEST(AttachmentPagesRequest, ATTACHMENT_PAGES_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
