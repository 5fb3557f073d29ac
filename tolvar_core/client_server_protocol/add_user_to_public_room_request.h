#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Adds a user, the requester (joining) or another, to a public room.
class AddUserToPublicRoomRequest : public Request {
#define ADD_USER_TO_PUBLIC_ROOM_REQUEST_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(roomId, "m_roomId", wire::Int64)
    TOLVAR_REQUEST(AddUserToPublicRoomRequest, ADD_USER_TO_PUBLIC_ROOM_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

class AddUserToPublicRoomResponse : public Response {
    TOLVAR_RESPONSE(AddUserToPublicRoomResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
