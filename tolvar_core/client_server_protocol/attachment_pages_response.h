#pragma once

#include "client_server_protocol/impl/network_message_util.h"
#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The layout of both page answers, with the pages' field name and label: the
// room, then its pages in the page list form.
#define TOLVAR_ENTITY_PAGES_RESPONSE_FIELDS(F, pages, label) \
    F(roomId, "m_roomId", wire::Int64) \
    F(pages, label, wire::Entity<EntityPageList, client_server_protocol_impl::NetworkMessageUtil>)

// The attachment pages of one room. No error element on the wire.
class AttachmentPagesResponse : public Response {
#define ATTACHMENT_PAGES_RESPONSE_FIELDS(F) TOLVAR_ENTITY_PAGES_RESPONSE_FIELDS(F, attachmentPages, "m_attachmentPages")
    TOLVAR_RESPONSE_WITHOUT_ERROR_ELEMENT(AttachmentPagesResponse, ATTACHMENT_PAGES_RESPONSE_FIELDS,
                                          MessageOption::None)
};

} // namespace client_server_protocol
