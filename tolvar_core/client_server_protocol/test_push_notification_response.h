#pragma once

#include "client_server_protocol/message_declaration.h"

namespace client_server_protocol {

// Defined in test_push_notification_request.cpp, so its log lines name that file.
class TestPushNotificationResponse : public Response {
    TOLVAR_RESPONSE(TestPushNotificationResponse, TOLVAR_NO_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
