/*
 * Lets a push through only while the server's push-notification option is on, and then picks its
 * route. Text messages wait in the delaying queue, while calls and sendImmediately go straight to
 * the client. The queue ends in that same client, which gets its access tokens from the shared
 * token manager.
 */
#include "push_notification_sender/impl/push_notification_sender_impl.h"

#include "engine/engine.h"
#include "engine/server_property_engine.h"
#include "push_notification_sender/impl/push_notification_client.h"

namespace push_notification_sender_impl {

// The token manager goes into the client and the client into the queue, so they must be created in
// this order. All three are children of this object and are deleted with it.
PushNotificationSenderImpl::PushNotificationSenderImpl(Engine *engine, const PushServiceSettings &settings,
                                                       QObject *parent, const PushNotificationSenderTimings &timings)
    : PushNotificationSender(parent)
    , m_engine(engine)
    , m_pushTokenManager(new PushTokenManager(engine, settings.m_pushTokenRelayUrl, this, timings.tokenCheckIntervalMs,
                                              timings.tokenClock))
    , m_pushNotificationClient(new PushNotificationClient(m_pushTokenManager, settings, this))
    , m_textMessagePushNotificationQueue(
          new TextMessagePushNotificationQueue(engine, m_pushNotificationClient, this, timings.queueDelayMs,
                                               timings.queueTickIntervalMs, timings.queueClock))
{
}

void PushNotificationSenderImpl::send(const VoIpPushNotification &notification)
{
    if (isEnabled())
        m_pushNotificationClient->send(notification);
}

void PushNotificationSenderImpl::send(const TextMessagePushNotification &notification)
{
    if (isEnabled())
        m_textMessagePushNotificationQueue->insert(notification);
}

void PushNotificationSenderImpl::sendImmediately(const TextMessagePushNotification &notification)
{
    if (isEnabled())
        m_pushNotificationClient->send(notification);
}

bool PushNotificationSenderImpl::isEnabled() const
{
    // Checked when a push comes in; the queue does not ask again when it lets a push go.
    return m_engine->serverPropertyEngine()->pushNotificationOptions().isPushNotificationsEnabled();
}

} // namespace push_notification_sender_impl
