#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Makes a user a moderator of a public room or takes the role away. The room
// comes before the user, unlike in the add and remove requests.
class SetPublicRoomModeratorRequest : public Request {
#define SET_PUBLIC_ROOM_MODERATOR_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(targetUserId, "m_targetUserId", wire::Int64) \
    F(isModerator, "m_isModerator", wire::Bool)
    TOLVAR_REQUEST(SetPublicRoomModeratorRequest, SET_PUBLIC_ROOM_MODERATOR_REQUEST_FIELDS, MessageOption::None)
};

class SetPublicRoomModeratorResponse : public Response {
    TOLVAR_RESPONSE(SetPublicRoomModeratorResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
