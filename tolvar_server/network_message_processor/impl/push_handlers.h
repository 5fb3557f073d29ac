#pragma once

#include <QList>
#include <QtGlobal>

#include "client_server_protocol/push_notification_options_request.h"
#include "client_server_protocol/push_notification_options_response.h"
#include "client_server_protocol/set_push_notification_encryption_key_request.h"
#include "client_server_protocol/set_push_notification_options_request.h"
#include "client_server_protocol/set_push_notification_options_response.h"
#include "client_server_protocol/set_voip_device_token_request.h"
#include "client_server_protocol/test_push_notification_request.h"
#include "client_server_protocol/test_push_notification_response.h"
#include "push_notification_sender/text_message_push_notification.h"
#include "tolvar_server_core/user_session_pool.h"

class Connection;
class TolvarServer;
class UserSession;

// What mobile clients give the server to reach them while not connected,
// and the server-wide push switch with its test push.
namespace network_message_processor_impl {

struct SetVoIPDeviceTokenRequestHandler {
    // An empty token clears it; call pushes use the newest.
    static void handle(const client_server_protocol::SetVoIPDeviceTokenRequest &request, TolvarServer *server,
                       UserSession *session, Connection *connection);
};

struct SetPushNotificationEncryptionKeyRequestHandler {
    // The client waits for no answer.
    static void handle(const client_server_protocol::SetPushNotificationEncryptionKeyRequest &request,
                       TolvarServer *server, UserSession *session, Connection *connection);
};

struct PushNotificationOptionsRequestHandler {
    static client_server_protocol::PushNotificationOptionsResponse
    handle(const client_server_protocol::PushNotificationOptionsRequest &request, qint64 userId, TolvarServer *server);
};

struct SetPushNotificationOptionsRequestHandler {
    // The engine announces only a change.
    static client_server_protocol::SetPushNotificationOptionsResponse
    handle(const client_server_protocol::SetPushNotificationOptionsRequest &request, qint64 userId,
           TolvarServer *server);
};

struct TestPushNotificationRequestHandler {
    // At once, to the requester's sessions (SenderOnly) or to every session
    // (any other target) that has a device token, connected or not; the
    // sender drops them while push notifications are off.
    static client_server_protocol::TestPushNotificationResponse
    handle(const client_server_protocol::TestPushNotificationRequest &request, qint64 userId, TolvarServer *server);

    // One per session with a device token, in session order.
    static QList<TextMessagePushNotification> createTestPushNotifications(const UserSessionList &sessions,
                                                                          TolvarServer *server);
};

} // namespace network_message_processor_impl
