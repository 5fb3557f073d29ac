#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Accepts the invitation that a user made for a room.
class AcceptInviteRequest : public Request {
#define ACCEPT_INVITE_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(senderUserId, "m_senderUserId", wire::Int64)
    TOLVAR_REQUEST(AcceptInviteRequest, ACCEPT_INVITE_REQUEST_FIELDS, MessageOption::None)
};

class AcceptInviteResponse : public Response {
    TOLVAR_RESPONSE(AcceptInviteResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
