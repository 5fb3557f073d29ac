#pragma once

#include "client_server_protocol/attachment_pages_response.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The text message pages of one room, laid out as AttachmentPagesResponse. No
// error element on the wire.
class TextMessagePagesResponse : public Response {
#define TEXT_MESSAGE_PAGES_RESPONSE_FIELDS(F) \
    TOLVAR_ENTITY_PAGES_RESPONSE_FIELDS(F, textMessagePages, "m_textMessagePages")
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(TextMessagePagesResponse, TEXT_MESSAGE_PAGES_RESPONSE_FIELDS,
                                          MessageOption::None)
};

} // namespace client_server_protocol
