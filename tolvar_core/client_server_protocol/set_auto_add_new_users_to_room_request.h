/*
 * Declares the message pair that switches automatic joining of new users on or off for one room.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Whether new users join the room automatically.
class SetAutoAddNewUsersToRoomRequest : public Request {
// The entries stand in wire order: room, then flag.
#define SET_AUTO_ADD_NEW_USERS_TO_ROOM_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(autoAddNewUsersToRoom, "m_autoAddNewUsersToRoom", wire::Bool)
    TOLVAR_REQUEST(SetAutoAddNewUsersToRoomRequest, SET_AUTO_ADD_NEW_USERS_TO_ROOM_REQUEST_FIELDS,
                   MessageOption::NoRequestIdInText)
};

// The request id and the error alone.
class SetAutoAddNewUsersToRoomResponse : public Response {
    TOLVAR_RESPONSE(SetAutoAddNewUsersToRoomResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
