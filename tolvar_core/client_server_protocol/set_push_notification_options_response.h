#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Defined in set_push_notification_options_request.cpp, so its log lines name that file.
class SetPushNotificationOptionsResponse : public Response {
    TOLVAR_RESPONSE(SetPushNotificationOptionsResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
