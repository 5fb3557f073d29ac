/*
 * Defines the handshake request's functions, including the read of its optional address.
 */
#include "client_server_protocol/handshake_request.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(HandshakeRequest)
} // namespace client_server_protocol
