#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Archives a room for the requester, or restores it. The flag is read only
// from a list of exactly three elements; any other count gives false.
class SetRoomArchivedRequest : public Request {
#define SET_ROOM_ARCHIVED_REQUEST_FIELDS(F) \
    F(roomId, "m_roomId", wire::Int64) \
    F(isRoomArchived, "m_isRoomArchived", wire::Optional<wire::Bool, wire::IfCountIs<3>>)
    TOLVAR_REQUEST(SetRoomArchivedRequest, SET_ROOM_ARCHIVED_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

class SetRoomArchivedResponse : public Response {
    TOLVAR_RESPONSE(SetRoomArchivedResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
