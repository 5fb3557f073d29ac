#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the directory server options.
class DirectoryServerOptionsRequest : public Request {
    TOLVAR_REQUEST(DirectoryServerOptionsRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
