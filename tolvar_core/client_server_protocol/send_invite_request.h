/*
 * Declares the invitation and its answer, which adds no fields to those of Response.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Invites a user into a room.
class SendInviteRequest : public Request {
#define SEND_INVITE_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(recipientUserId, "m_recipientUserId", wire::Int64)
    TOLVAR_REQUEST(SendInviteRequest, SEND_INVITE_REQUEST_FIELDS, MessageOption::None)
};

// Defined in the request's source file; a refusal travels in the error that Response holds.
class SendInviteResponse : public Response {
    TOLVAR_RESPONSE(SendInviteResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
