/*
 * Stands in for the real sender in tests: a factory object puts its own lambda into
 * PushNotificationSender, and the senders it makes keep what they are given. The swap lasts from
 * constructor to destructor, so nested factory objects must go in reverse order for the right
 * factory to come back.
 */
#include "push_notification_sender_testing/recording_push_notification_sender.h"

namespace push_notification_sender_testing {

namespace {

template <class Notification, class Text>
QStringList textsOf(const QList<Notification> &notifications, Text text)
{
    QStringList texts;
    for (const Notification &notification : notifications)
        texts << (notification.*text)();
    return texts;
}

} // namespace

QStringList RecordingPushNotificationSender::queuedTexts() const
{
    return textsOf(m_queuedPushes, &TextMessagePushNotification::toStringForLog);
}

QStringList RecordingPushNotificationSender::immediateTexts() const
{
    return textsOf(m_immediatePushes, &TextMessagePushNotification::toStringForLog);
}

QStringList RecordingPushNotificationSender::voIpTexts() const
{
    return textsOf(m_voIpPushes, &VoIpPushNotification::toString);
}

void RecordingPushNotificationSender::clear()
{
    m_voIpPushes.clear();
    m_queuedPushes.clear();
    m_immediatePushes.clear();
}

RecordingSenderFactory::RecordingSenderFactory()
{
    m_previous = PushNotificationSender::setFactory([this](Engine *, QObject *parent) -> PushNotificationSender * {
        auto *sender = new RecordingPushNotificationSender(parent);
        // Stops watching the sender made before this one; its later deletion would otherwise set
        // m_last to null while a newer sender lives.
        QObject::disconnect(m_lastDestroyed);
        m_last = sender;
        ++m_createdCount;
        m_lastDestroyed = QObject::connect(sender, &QObject::destroyed, [this]() { m_last = nullptr; });
        return sender;
    });
}

RecordingSenderFactory::~RecordingSenderFactory()
{
    // A sender can outlive this object, and its destroyed signal would then run a lambda that
    // holds a dead this.
    QObject::disconnect(m_lastDestroyed);
    PushNotificationSender::setFactory(m_previous);
}

RecordingPushNotificationSender *RecordingSenderFactory::lastSender() const
{
    return static_cast<RecordingPushNotificationSender *>(m_last);
}

} // namespace push_notification_sender_testing
