/*
 * Declares the request that names a room by its id, and the response to it.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Deletes a room.
class DeleteRoomRequest : public Request {
#define DELETE_ROOM_REQUEST_FIELDS(F) F(roomId, "m_roomId", wire::Int64)
    TOLVAR_REQUEST(DeleteRoomRequest, DELETE_ROOM_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

// Has no fields beyond the request id and the error.
class DeleteRoomResponse : public Response {
    TOLVAR_RESPONSE(DeleteRoomResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
