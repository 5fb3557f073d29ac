/*
 * Entry point that logs each notification and passes it to the Apple or Android client according
 * to the device's system. Both clients are children of this object and share one borrowed token
 * manager, which must outlive them.
 */
#include "push_notification_sender/impl/push_notification_client.h"

#include <QDebug>

#include "push_notification_sender/impl/apns_client.h"
#include "push_notification_sender/impl/fcm_client.h"

namespace push_notification_sender_impl {

namespace {

// One template serves both notification types; the matching send overload is chosen at compile
// time. A notification with any other system type is dropped without a message.
template <class Notification>
void route(const Notification &notification, ApnsClient *apnsClient, FcmClient *fcmClient)
{
    if (notification.m_clientOsType == ClientOsType::Android)
        fcmClient->send(notification);
    else if (notification.m_clientOsType == ClientOsType::iOS)
        apnsClient->send(notification);
}

} // namespace

PushNotificationClient::PushNotificationClient(PushTokenManager *pushTokenManager, const PushServiceSettings &settings,
                                               QObject *parent)
    : QObject(parent)
    , m_apnsClient(new ApnsClient(pushTokenManager, settings, this))
    , m_fcmClient(new FcmClient(pushTokenManager, settings, this))
{
}

void PushNotificationClient::send(const TextMessagePushNotification &notification)
{
    qDebug().noquote() << "Sending:" << notification.toStringForLog();
    route(notification, m_apnsClient, m_fcmClient);
}

void PushNotificationClient::send(const VoIpPushNotification &notification)
{
    qDebug().noquote() << "Sending:" << notification.toString();
    route(notification, m_apnsClient, m_fcmClient);
}

} // namespace push_notification_sender_impl
