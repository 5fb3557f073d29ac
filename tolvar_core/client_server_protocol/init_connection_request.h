#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Binds the connection it arrives on to the user session that a login made.
// The session id is a secret: it never shows in a log line or text.
class InitConnectionRequest : public Request {
#define INIT_CONNECTION_REQUEST_FIELDS(F) F(userSessionId, "m_userSessionId", wire::Secret<wire::ByteArray>)
    TOLVAR_REQUEST(InitConnectionRequest, INIT_CONNECTION_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
