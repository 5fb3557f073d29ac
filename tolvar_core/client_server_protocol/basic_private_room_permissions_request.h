#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the basic permissions of private rooms.
class BasicPrivateRoomPermissionsRequest : public Request {
    TOLVAR_REQUEST(BasicPrivateRoomPermissionsRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
