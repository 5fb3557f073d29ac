/*
 * Stores on a user's session what is needed to push to its device, reads and writes the
 * server-wide push options, and sends test pushes. The two session handlers change the session
 * they are given and return nothing, so any answer has to go out through the connection. The
 * others return their response. A test push picks sessions from the pool, builds a notification
 * for each session with a device token and hands these to the push sender.
 */
#include "network_message_processor/impl/push_handlers.h"

#include <QDebug>
#include <QString>

#include "client_server_protocol/set_voip_device_token_response.h"
#include "engine/engine.h"
#include "engine/server_property_engine.h"
#include "push_notification_sender/push_notification_sender.h"
#include "tolvar_server_core/connection.h"
#include "tolvar_server_core/tolvar_server.h"
#include "tolvar_server_core/user_session.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

namespace {

// Test pushes name no user, room or message.
constexpr qint64 NoId = -1;

} // namespace

void SetVoIPDeviceTokenRequestHandler::handle(const SetVoIPDeviceTokenRequest &request, TolvarServer *,
                                              UserSession *session, Connection *connection)
{
    session->setVoIPDeviceToken(request.voIPDeviceToken());
    // Sent after the token is stored, so a client that has the answer can count on the session
    // holding the new token.
    connection->sendToClient(SetVoIPDeviceTokenResponse(request.requestId(), ResponseError()));
}

void SetPushNotificationEncryptionKeyRequestHandler::handle(const SetPushNotificationEncryptionKeyRequest &request,
                                                            TolvarServer *, UserSession *session, Connection *)
{
    // createTestPushNotifications() reads this key from the session and puts it into the
    // notification, so a new key counts from the next push built there.
    session->setPushNotificationEncryptionKey(request.encryptionKey());
}

PushNotificationOptionsResponse
PushNotificationOptionsRequestHandler::handle(const PushNotificationOptionsRequest &request, qint64,
                                              TolvarServer *server)
{
    return PushNotificationOptionsResponse(request.requestId(), ResponseError(),
                                           server->engine()->serverPropertyEngine()->pushNotificationOptions());
}

SetPushNotificationOptionsResponse
SetPushNotificationOptionsRequestHandler::handle(const SetPushNotificationOptionsRequest &request, qint64,
                                                 TolvarServer *server)
{
    server->engine()->serverPropertyEngine()->setPushNotificationOptions(request.pushNotificationOptions());
    return SetPushNotificationOptionsResponse(request.requestId(), ResponseError());
}

TestPushNotificationResponse TestPushNotificationRequestHandler::handle(const TestPushNotificationRequest &request,
                                                                        qint64 userId, TolvarServer *server)
{
    UserSessionPool *pool = server->userSessionPool();
    const UserSessionList sessions = request.target() == TestPushNotificationTarget::SenderOnly
                                         ? pool->userSessionsByUserId(userId)
                                         : pool->userSessions();
    PushNotificationSender *sender = server->pushNotificationSender();
    // The server may have no sender. The request is then still answered without an error: the
    // response confirms that the request was handled, not that a push arrived.
    if (sender != nullptr) {
        for (const TextMessagePushNotification &notification : createTestPushNotifications(sessions, server))
            sender->sendImmediately(notification);
    }
    return TestPushNotificationResponse(request.requestId(), ResponseError());
}

QList<TextMessagePushNotification>
TestPushNotificationRequestHandler::createTestPushNotifications(const UserSessionList &sessions, TolvarServer *server)
{
    QList<TextMessagePushNotification> notifications;
    // The same for all sessions, so it is read once before the loop.
    const QByteArray serverId = server->engine()->serverPropertyEngine()->tolvarServerId();
    for (const UserSession *session : sessions) {
        // Without a token there is no device to address. Three sessions of which one has no token
        // give two notifications.
        if (session->clientDeviceToken().isEmpty())
            continue;
        // The title and text are fixed, while the system type, token, certificate flag and key are
        // the session's own, so sessions cannot share a notification.
        notifications << TextMessagePushNotification(
            session->clientOsType(), QStringLiteral("Test Notification"),
            QStringLiteral("This is test push notification"), session->clientDeviceToken(), 0, serverId, NoId, NoId,
            NoId, session->isClientSignedByProductionCertificate(), session->pushNotificationEncryptionKey());
    }
    return notifications;
}

} // namespace network_message_processor_impl
