#pragma once

#include "client_server_protocol/message_declaration.h"
#include "client_server_protocol/test_push_notification_target.h"

namespace client_server_protocol {

// Asks for a test push at once. Any target number is kept as sent; its text
// has the labels "isNull", "requestId" and "target", so it is never shortened.
class TestPushNotificationRequest : public Request {
#define TEST_PUSH_NOTIFICATION_REQUEST_FIELDS(F) F(target, "target", wire::Int32Enum<TestPushNotificationTarget>)
    TOLVAR_REQUEST(TestPushNotificationRequest, TEST_PUSH_NOTIFICATION_REQUEST_FIELDS, MessageOption::None)
};

} // namespace client_server_protocol
