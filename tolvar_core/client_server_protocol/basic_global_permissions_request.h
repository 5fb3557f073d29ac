#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the basic global permissions.
class BasicGlobalPermissionsRequest : public Request {
    TOLVAR_REQUEST(BasicGlobalPermissionsRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
