#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The session's key for its UDP audio datagrams (32 bytes, AES-256), sent after
// login and whenever it is renewed. Only its length ever shows.
class UdpCryptKeyChangedEvent : public NetworkMessage {
#define UDP_CRYPT_KEY_CHANGED_EVENT_FIELDS(F) \
    F(udpCryptKey, "m_udpCryptKey.size()", wire::SecretLength<wire::ByteArray>)
    TOLVAR_EVENT(UdpCryptKeyChangedEvent, UDP_CRYPT_KEY_CHANGED_EVENT_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
