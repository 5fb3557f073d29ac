#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Defined in set_push_notification_encryption_key_request.cpp, so its log lines name that file.
class SetPushNotificationEncryptionKeyResponse : public Response {
    TOLVAR_RESPONSE(SetPushNotificationEncryptionKeyResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
