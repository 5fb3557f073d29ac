#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Gives a public room a new name; any name, the empty one too, is a valid request.
class RenamePublicRoomRequest : public Request {
#define RENAME_PUBLIC_ROOM_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(roomName, "m_roomName", wire::String)
    TOLVAR_REQUEST(RenamePublicRoomRequest, RENAME_PUBLIC_ROOM_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

class RenamePublicRoomResponse : public Response {
    TOLVAR_RESPONSE(RenamePublicRoomResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
