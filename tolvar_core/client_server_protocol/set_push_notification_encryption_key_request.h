#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// The key that encrypts the payload of pushes to the sending session (32 bytes
// for AES-256, any length taken); only its length is ever shown.
class SetPushNotificationEncryptionKeyRequest : public Request {
#define SET_PUSH_NOTIFICATION_ENCRYPTION_KEY_REQUEST_FIELDS(F) \
    F(encryptionKey, "m_encryptionKey.size()", wire::SecretLength<wire::ByteArray>)
    TOLVAR_REQUEST(SetPushNotificationEncryptionKeyRequest, SET_PUSH_NOTIFICATION_ENCRYPTION_KEY_REQUEST_FIELDS,
                   MessageOption::None)
};

} // namespace client_server_protocol
