#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Creates a public room of this name.
class CreatePublicRoomRequest : public Request {
#define CREATE_PUBLIC_ROOM_REQUEST_FIELDS(F) F(roomName, "m_roomName", wire::String)
    TOLVAR_REQUEST(CreatePublicRoomRequest, CREATE_PUBLIC_ROOM_REQUEST_FIELDS, MessageOption::NoRequestIdInText)
};

} // namespace client_server_protocol
