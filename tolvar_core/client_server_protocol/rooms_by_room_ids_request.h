#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the rooms with these ids, in the order given, repeats included.
class RoomsByRoomIdsRequest : public Request {
#define ROOMS_BY_ROOM_IDS_REQUEST_FIELDS(F) F(roomIds, "m_roomIds", wire::JoinedIds<wire::Int64Vector>)
    TOLVAR_REQUEST(RoomsByRoomIdsRequest, ROOMS_BY_ROOM_IDS_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
