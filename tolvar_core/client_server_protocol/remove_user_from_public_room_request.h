#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Removes a user, the requester (leaving) or another, from a public room.
class RemoveUserFromPublicRoomRequest : public Request {
#define REMOVE_USER_FROM_PUBLIC_ROOM_REQUEST_FIELDS(F) \
    F(userId, "m_userId", wire::Int64) \
    F(roomId, "m_roomId", wire::Int64)
    TOLVAR_REQUEST(RemoveUserFromPublicRoomRequest, REMOVE_USER_FROM_PUBLIC_ROOM_REQUEST_FIELDS,
                   MessageOption::NoRequestIdInText)
};

class RemoveUserFromPublicRoomResponse : public Response {
    TOLVAR_RESPONSE(RemoveUserFromPublicRoomResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
