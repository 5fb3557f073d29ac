#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Creates a public room of a new name as a clone of an existing one.
class ClonePublicRoomRequest : public Request {
#define CLONE_PUBLIC_ROOM_REQUEST_FIELDS(F) \
    F(roomIdToBeCloned, "m_roomIdToBeCloned", wire::Int64) \
    F(clonedRoomName, "m_clonedRoomName", wire::String)
    TOLVAR_REQUEST(ClonePublicRoomRequest, CLONE_PUBLIC_ROOM_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

} // namespace client_server_protocol
