#pragma once

#include "client_server_protocol/message_declaration.h"
#include "persistent_data_entities/push_notification_options.h"

namespace client_server_protocol {

// New push options; unreadable option bytes give null options in a request
// that stands.
class SetPushNotificationOptionsRequest : public Request {
#define SET_PUSH_NOTIFICATION_OPTIONS_REQUEST_FIELDS(F) \
    F(pushNotificationOptions, "m_pushNotificationOptions", wire::Blob<PushNotificationOptions>)
    TOLVAR_REQUEST(SetPushNotificationOptionsRequest, SET_PUSH_NOTIFICATION_OPTIONS_REQUEST_FIELDS,
                   MessageOption::NoNullInText)
};

} // namespace client_server_protocol
