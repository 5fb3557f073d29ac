#include "client_server_protocol/test_push_notification_request.h"

#include "client_server_protocol/test_push_notification_response.h"

namespace client_server_protocol {
TOLVAR_DEFINE_MESSAGE_FROM_ARGS(TestPushNotificationRequest)
TOLVAR_DEFINE_MESSAGE_TO_ARGS(TestPushNotificationRequest)
TOLVAR_DEFINE_MESSAGE_CLONE(TestPushNotificationRequest)
TOLVAR_DEFINE_MESSAGE(TestPushNotificationResponse)
QString TestPushNotificationRequest::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("isNull"), isNull());
    builder.addInt(QStringLiteral("requestId"), requestId());
    builder.addString(QStringLiteral("target"), m_target.name());
    return builder.toString();
}
} // namespace client_server_protocol
