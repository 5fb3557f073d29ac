/*
 * Declares a nudge for several users at once and its answer without fields.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Nudges the given users of a room.
class SendNudgeRequest : public Request {
#define SEND_NUDGE_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(userIds, "m_userIds", wire::Int64Vector)
    TOLVAR_REQUEST(SendNudgeRequest, SEND_NUDGE_REQUEST_FIELDS, MessageOption::None)
};

// Defined in the request's source file; its single error answers for the whole user list.
class SendNudgeResponse : public Response {
    TOLVAR_RESPONSE(SendNudgeResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
