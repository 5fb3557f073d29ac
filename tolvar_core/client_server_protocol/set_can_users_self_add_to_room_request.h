/*
 * Declares the message pair that lets users add themselves to one room, or stops them; leaving is
 * a separate request.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Whether users may add themselves to the room.
class SetCanUsersSelfAddToRoomRequest : public Request {
#define SET_CAN_USERS_SELF_ADD_TO_ROOM_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(canUsersSelfAddToRoom, "m_canUsersSelfAddToRoom", wire::Bool)
    // The text leaves out the request id.
    TOLVAR_REQUEST(SetCanUsersSelfAddToRoomRequest, SET_CAN_USERS_SELF_ADD_TO_ROOM_REQUEST_FIELDS,
                   MessageOption::NoRequestIdInText)
};

// The request id and the error alone.
class SetCanUsersSelfAddToRoomResponse : public Response {
    TOLVAR_RESPONSE(SetCanUsersSelfAddToRoomResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
