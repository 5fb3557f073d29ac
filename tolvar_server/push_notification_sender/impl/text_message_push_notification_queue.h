#pragma once

#include <QObject>
#include <QtGlobal>

#include <functional>
#include <map>

#include "push_notification_sender/text_message_push_notification.h"

class Engine;
class EngineEvent;
class QTimer;

namespace push_notification_sender_impl {

class PushNotificationClient;

// Milliseconds on a clock that never steps back; tests drive their own.
using MonotonicClock = std::function<qint64()>;

// Holds text-message pushes for a while, so that a recipient who reads the
// message meanwhile gets none; sends the due ones at every tick.
class TextMessagePushNotificationQueue : public QObject {
    Q_OBJECT

public:
    static constexpr int DefaultDelayMs = 5000;
    static constexpr int DefaultTickIntervalMs = 500;

    TextMessagePushNotificationQueue(Engine *engine, PushNotificationClient *pushNotificationClient,
                                     QObject *parent = nullptr, int delayMs = DefaultDelayMs,
                                     int tickIntervalMs = DefaultTickIntervalMs,
                                     MonotonicClock clock = MonotonicClock());

    // Due after the delay; before the entries already due at the same time.
    void insert(const TextMessagePushNotification &notification);
    int size() const { return int(m_notificationsByDueTime.size()); }

public slots:
    void sendPendingNotifications();
    void onEngineEvent(const EngineEvent &event);

private:
    PushNotificationClient *m_pushNotificationClient;
    MonotonicClock m_clock;
    int m_delayMs;
    std::multimap<qint64, TextMessagePushNotification> m_notificationsByDueTime;
    QTimer *m_timer;
};

} // namespace push_notification_sender_impl
