#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// A private room between the requester and another user; the answer names no room.
class CreatePrivateRoomRequest : public Request {
#define CREATE_PRIVATE_ROOM_REQUEST_FIELDS(F) F(userId, "m_userId", wire::Int64)
    TOLVAR_REQUEST(CreatePrivateRoomRequest, CREATE_PRIVATE_ROOM_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

class CreatePrivateRoomResponse : public Response {
    TOLVAR_RESPONSE(CreatePrivateRoomResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
