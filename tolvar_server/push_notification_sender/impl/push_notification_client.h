#pragma once

#include <QObject>

#include "push_notification_sender/push_service_settings.h"
#include "push_notification_sender/text_message_push_notification.h"
#include "push_notification_sender/voip_push_notification.h"

namespace push_notification_sender_impl {

class ApnsClient;
class FcmClient;
class PushTokenManager;

// Hands each push to the client of the device's push service: Android to
// FCM, iOS to APNs, any other system nowhere (logged, then dropped).
class PushNotificationClient : public QObject {
public:
    PushNotificationClient(PushTokenManager *pushTokenManager, const PushServiceSettings &settings,
                           QObject *parent = nullptr);

    void send(const TextMessagePushNotification &notification);
    void send(const VoIpPushNotification &notification);

private:
    ApnsClient *m_apnsClient;
    FcmClient *m_fcmClient;
};

} // namespace push_notification_sender_impl
