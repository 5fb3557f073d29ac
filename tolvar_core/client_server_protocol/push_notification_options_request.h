#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the server-wide push options.
class PushNotificationOptionsRequest : public Request {
    TOLVAR_REQUEST(PushNotificationOptionsRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
