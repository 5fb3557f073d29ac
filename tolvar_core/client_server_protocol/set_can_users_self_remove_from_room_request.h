/*
 * Declares the message pair that governs whether users may leave one room by themselves, apart
 * from whether they may join it.
 */
#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Whether users may remove themselves from the room.
class SetCanUsersSelfRemoveFromRoomRequest : public Request {
// Room first, then flag, as in the self-add request.
#define SET_CAN_USERS_SELF_REMOVE_FROM_ROOM_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(canUsersSelfRemoveFromRoom, "m_canUsersSelfRemoveFromRoom", wire::Bool)
    TOLVAR_REQUEST(SetCanUsersSelfRemoveFromRoomRequest, SET_CAN_USERS_SELF_REMOVE_FROM_ROOM_REQUEST_FIELDS,
                   MessageOption::NoRequestIdInText)
};

// The request id and the error alone.
class SetCanUsersSelfRemoveFromRoomResponse : public Response {
    TOLVAR_RESPONSE(SetCanUsersSelfRemoveFromRoomResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
