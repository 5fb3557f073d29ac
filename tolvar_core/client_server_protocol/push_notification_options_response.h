#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/push_notification_options.h"

namespace client_server_protocol {

// The push options. Bytes the options cannot read give null options (logged
// there); the response itself stands.
class PushNotificationOptionsResponse : public Response {
#define PUSH_NOTIFICATION_OPTIONS_RESPONSE_FIELDS(F) \
    F(pushNotificationOptions, "m_pushNotificationOptions", wire::Blob<PushNotificationOptions>)
    TOLVAR_RESPONSE(PushNotificationOptionsResponse, PUSH_NOTIFICATION_OPTIONS_RESPONSE_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
