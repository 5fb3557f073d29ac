#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/attachment_state.h"

namespace client_server_protocol {

// Moves an attachment to another state; a number that is no state reads as
// Initial (AttachmentState::fromInt) and the request still stands.
class UpdateAttachmentStateRequest : public Request {
#define UPDATE_ATTACHMENT_STATE_REQUEST_FIELDS(F) \
    F(attachmentId, "m_attachmentId", wire::Int64) \
    F(attachmentState, "m_attachmentState.name()", wire::Int8Enum<AttachmentState>)
    TOLVAR_REQUEST(UpdateAttachmentStateRequest, UPDATE_ATTACHMENT_STATE_REQUEST_FIELDS, MessageOption::None)
};

// The request id and the error alone; defined in the request's source file.
// Only sent: it has no fromArgs.
class UpdateAttachmentStateResponse : public Response {
    TOLVAR_RESPONSE(UpdateAttachmentStateResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
