#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for attachments by id; the ids are packed into one byte array.
class AttachmentsRequest : public Request {
#define ATTACHMENTS_REQUEST_FIELDS(F) F(attachmentIds, "m_attachmentIds.size()", wire::Length<wire::PackedIds>)
    TOLVAR_REQUEST(AttachmentsRequest, ATTACHMENTS_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
