#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Pins a room for the requester, or unpins it. The flag is read only from a
// list of exactly three elements; any other count gives false.
class SetRoomPinnedRequest : public Request {
#define SET_ROOM_PINNED_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(isRoomPinned, "m_isRoomPinned", wire::Optional<wire::Bool, wire::IfCountIs<3>>)
    TOLVAR_REQUEST(SetRoomPinnedRequest, SET_ROOM_PINNED_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

class SetRoomPinnedResponse : public Response {
    TOLVAR_RESPONSE(SetRoomPinnedResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
