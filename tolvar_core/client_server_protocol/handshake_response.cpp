#include "client_server_protocol/handshake_response.h"

namespace client_server_protocol {

TOLVAR_DEFINE_MESSAGE(HandshakeResponse)

bool HandshakeResponse::checkAfterRead()
{
    // An address the client could not dial means "no redirect".
    if (!m_redirectHostPort.isValid())
        m_redirectHostPort = HostPort();
    return true;
}

} // namespace client_server_protocol
