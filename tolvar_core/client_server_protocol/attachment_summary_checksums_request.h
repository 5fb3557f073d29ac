#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for one checksum per room over pages of this many attachments; 10
// unless the list has exactly two elements.
class AttachmentSummaryChecksumsRequest : public Request {
#define ATTACHMENT_SUMMARY_CHECKSUMS_REQUEST_FIELDS(F) \
    F(attachmentsPerPage, "m_attachmentsPerPage", wire::Optional<wire::Int32, wire::IfCountIs<2>, wire::Fixed<10>>)
    TOLVAR_REQUEST(AttachmentSummaryChecksumsRequest, ATTACHMENT_SUMMARY_CHECKSUMS_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
