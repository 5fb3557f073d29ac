#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Asks for the presence statuses of users; only its request id travels.
class PresenceStatusesRequest : public Request {
    TOLVAR_REQUEST(PresenceStatusesRequest, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
