#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include "push_notification_sender/push_notification_sender.h"

namespace push_notification_sender_testing {

// A sender that keeps a copy of every notification it is handed, whatever
// the push options say, and sends nothing.
class RecordingPushNotificationSender : public PushNotificationSender {
    Q_OBJECT

public:
    explicit RecordingPushNotificationSender(QObject *parent = nullptr)
        : PushNotificationSender(parent)
    {
    }

    void send(const VoIpPushNotification &notification) override { m_voIpPushes.append(notification); }
    void send(const TextMessagePushNotification &notification) override { m_queuedPushes.append(notification); }
    void sendImmediately(const TextMessagePushNotification &notification) override
    {
        m_immediatePushes.append(notification);
    }

    // In the order they came.
    const QList<VoIpPushNotification> &voIpPushes() const { return m_voIpPushes; }
    const QList<TextMessagePushNotification> &queuedPushes() const { return m_queuedPushes; }
    const QList<TextMessagePushNotification> &immediatePushes() const { return m_immediatePushes; }
    // Their log texts, for whole-record comparisons.
    QStringList queuedTexts() const;
    QStringList immediateTexts() const;
    QStringList voIpTexts() const;
    void clear();

private:
    QList<VoIpPushNotification> m_voIpPushes;
    QList<TextMessagePushNotification> m_queuedPushes;
    QList<TextMessagePushNotification> m_immediatePushes;
};

// While it lives, PushNotificationSender::create makes recording senders;
// the factory it replaced comes back when it goes. The last sender made is
// at hand (owned by its parent, like any other).
class RecordingSenderFactory {
public:
    RecordingSenderFactory();
    ~RecordingSenderFactory();
    RecordingSenderFactory(const RecordingSenderFactory &) = delete;
    RecordingSenderFactory &operator=(const RecordingSenderFactory &) = delete;

    // Null until create made one, and again once it was deleted.
    RecordingPushNotificationSender *lastSender() const;
    int createdCount() const { return m_createdCount; }

private:
    PushNotificationSender::Factory m_previous;
    QObject *m_last = nullptr;
    int m_createdCount = 0;
    QMetaObject::Connection m_lastDestroyed;
};

} // namespace push_notification_sender_testing
