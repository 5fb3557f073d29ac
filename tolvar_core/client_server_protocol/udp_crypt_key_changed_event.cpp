/*
 * Supplies the message code for handing a session its UDP audio key.
 */
#include "client_server_protocol/udp_crypt_key_changed_event.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE(UdpCryptKeyChangedEvent)
} // namespace client_server_protocol
