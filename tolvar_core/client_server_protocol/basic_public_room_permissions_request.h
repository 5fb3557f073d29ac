#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the basic permissions of public rooms.
class BasicPublicRoomPermissionsRequest : public Request {
    TOLVAR_REQUEST(BasicPublicRoomPermissionsRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
