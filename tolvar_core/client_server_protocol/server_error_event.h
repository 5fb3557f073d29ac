#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The server's notice that it refused a message outside the request/response
// road, with a human-readable explanation.
class ServerErrorEvent : public NetworkMessage {
#define SERVER_ERROR_EVENT_FIELDS(F) F(explanation, "m_explanation", wire::String)
    TOLVAR_EVENT(ServerErrorEvent, SERVER_ERROR_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
