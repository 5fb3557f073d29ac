#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The server's answer to a handshake: the protocol versions it accepts, an
// address to use instead (null for none), its id and the message types it knows.
class HandshakeResponse : public Response {
#define HANDSHAKE_RESPONSE_FIELDS(F) \
    F(minProtocolVersionSupportedByServer, "m_minProtocolVersionSupportedByServer", wire::Int16) \
    F(maxProtocolVersionSupportedByServer, "m_maxProtocolVersionSupportedByServer", wire::Int16) \
    F(redirectHostPort, "m_redirectHostPort.toString()", wire::HostPortElements) \
    F(tolvarServerId, "QString(m_tolvarServerId.toHex())", wire::Optional<wire::ByteArray>) \
    F(networkMessageTypesSupportedByServer, "m_networkMessageTypesSupportedByServer", wire::Optional<wire::Int16Vector>)
    TOLVAR_RESPONSE(HandshakeResponse, HANDSHAKE_RESPONSE_FIELDS, MessageOption::CheckAfterRead)

private:
    bool checkAfterRead();
};

} // namespace client_server_protocol
