/*
 * Declares the sender that ties token manager, client and queue together behind the
 * PushNotificationSender interface, along with the timings that it hands on to them. The accessors
 * expose the inner objects, which stay owned by the sender.
 */
#pragma once

#include "push_notification_sender/impl/push_token_manager.h"
#include "push_notification_sender/impl/text_message_push_notification_queue.h"
#include "push_notification_sender/push_notification_sender.h"
#include "push_notification_sender/push_service_settings.h"

namespace push_notification_sender_impl {

class PushNotificationClient;

// The intervals of a sender; tests shorten them.
struct PushNotificationSenderTimings {
    // With the defaults of 5000 and 500 ms, a text push leaves at the first tick that is at least
    // 5000 ms after its insertion.
    int queueDelayMs = TextMessagePushNotificationQueue::DefaultDelayMs;
    int queueTickIntervalMs = TextMessagePushNotificationQueue::DefaultTickIntervalMs;
    int tokenCheckIntervalMs = PushTokenManager::DefaultCheckIntervalMs;
    // A clock left empty makes its user fall back to its own default clock.
    MonotonicClock queueClock;
    UtcClock tokenClock;
};

class PushNotificationSenderImpl : public PushNotificationSender {
    Q_OBJECT

public:
    PushNotificationSenderImpl(Engine *engine, const PushServiceSettings &settings, QObject *parent = nullptr,
                               const PushNotificationSenderTimings &timings = PushNotificationSenderTimings());

    void send(const VoIpPushNotification &notification) override;
    void send(const TextMessagePushNotification &notification) override;
    void sendImmediately(const TextMessagePushNotification &notification) override;

    PushTokenManager *pushTokenManager() const { return m_pushTokenManager; }
    TextMessagePushNotificationQueue *queue() const { return m_textMessagePushNotificationQueue; }

private:
    // Read anew at every call.
    bool isEnabled() const;

    Engine *m_engine;
    // Members are initialised in the order declared here, and each of these three is passed to the
    // next, so the order must stay.
    PushTokenManager *m_pushTokenManager;
    PushNotificationClient *m_pushNotificationClient;
    TextMessagePushNotificationQueue *m_textMessagePushNotificationQueue;
};

} // namespace push_notification_sender_impl
