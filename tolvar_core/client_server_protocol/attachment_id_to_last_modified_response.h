#pragma once

#include "client_server_protocol/message_declaration.h"
#include "client_server_protocol/text_message_id_to_last_modified_response.h"

namespace client_server_protocol {

// The attachments of one room whose ids lie in the requested range, with
// their last-modified times. No error element on the wire.
class AttachmentIdToLastModifiedResponse : public Response {
#define ATTACHMENT_ID_TO_LAST_MODIFIED_RESPONSE_FIELDS(F) \
    TOLVAR_ID_TO_LAST_MODIFIED_RESPONSE_FIELDS(F, requestedAttachmentIdRange, "m_requestedAttachmentIdRange", \
                                               attachmentIdToLastModifiedMap, "m_attachmentIdToLastModifiedMap")
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(AttachmentIdToLastModifiedResponse,
                                          ATTACHMENT_ID_TO_LAST_MODIFIED_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
