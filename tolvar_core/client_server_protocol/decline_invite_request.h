#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Declines the invitation that a user made for a room.
class DeclineInviteRequest : public Request {
#define DECLINE_INVITE_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(senderUserId, "m_senderUserId", wire::Int64)
    TOLVAR_REQUEST(DeclineInviteRequest, DECLINE_INVITE_REQUEST_FIELDS, MessageOption::None)
};

class DeclineInviteResponse : public Response {
    TOLVAR_RESPONSE(DeclineInviteResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
