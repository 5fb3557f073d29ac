#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The client's opening message on every connection: the protocol version it
// speaks and the server address as it dialled it.
class HandshakeRequest : public Request {
    // Clients that send no address get a blank one, which is not null.
    struct BlankHostPort {
        template <typename Codec>
        static HostPort value()
        {
            return HostPort(QString(), 0);
        }
    };

#define HANDSHAKE_REQUEST_FIELDS(F) \
    F(clientProtocolVersion, "m_clientProtocolVersion", wire::Int32) \
    F(tolvarServerHostPort, "m_tolvarServerHostPort.toString()", \
      wire::Optional<wire::HostPortElements, wire::IfCountAtLeast<4>, BlankHostPort>)
    TOLVAR_REQUEST(HandshakeRequest, HANDSHAKE_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
