/*
 * Delays text-message pushes and drops those whose recipient reads the message in time. Entries
 * sit in a multimap sorted by due time, which the timer tick empties from the front into the
 * client. Between ticks, engine events about updated messages remove the entries of users who now
 * appear among the readers. Insertion and ticks must use the same clock, as due times mean nothing
 * on another.
 */
#include "push_notification_sender/impl/text_message_push_notification_queue.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

#include "engine/engine.h"
#include "engine/engine_events.h"
#include "push_notification_sender/impl/push_notification_client.h"

namespace push_notification_sender_impl {

namespace {

qint64 monotonicMillis()
{
    // Started once, at the first call, so the values count from then and have no meaning outside
    // this process.
    static const QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}

} // namespace

TextMessagePushNotificationQueue::TextMessagePushNotificationQueue(Engine *engine,
                                                                   PushNotificationClient *pushNotificationClient,
                                                                   QObject *parent, int delayMs, int tickIntervalMs,
                                                                   MonotonicClock clock)
    : QObject(parent)
    , m_pushNotificationClient(pushNotificationClient)
    , m_clock(clock ? std::move(clock) : MonotonicClock(monotonicMillis))
    , m_delayMs(delayMs)
    , m_timer(new QTimer(this))
{
    connect(engine, &Engine::engineEvent, this, &TextMessagePushNotificationQueue::onEngineEvent);
    connect(m_timer, &QTimer::timeout, this, &TextMessagePushNotificationQueue::sendPendingNotifications);
    m_timer->setInterval(tickIntervalMs);
    m_timer->start();
}

void TextMessagePushNotificationQueue::insert(const TextMessagePushNotification &notification)
{
    // Inserted at 10000 with a delay of 5000, an entry is due at 15000, and a tick at exactly that
    // time already sends it.
    const qint64 dueTime = m_clock() + m_delayMs;
    // Hinted at the first equal key, the new entry goes before the others.
    m_notificationsByDueTime.emplace_hint(m_notificationsByDueTime.lower_bound(dueTime), dueTime, notification);
    qDebug().noquote() << QStringLiteral("Inserted: ") + notification.toStringForLog() + QStringLiteral("; ")
                              + QString::number(m_notificationsByDueTime.size())
                              + QStringLiteral(" notifications in queue");
}

void TextMessagePushNotificationQueue::sendPendingNotifications()
{
    const qint64 now = m_clock();
    auto it = m_notificationsByDueTime.begin();
    // The map is sorted by due time, so the first entry that is not yet due ends the loop.
    while (it != m_notificationsByDueTime.end() && it->first <= now) {
        // Taken out first: a send that reaches back into the queue finds it consistent.
        const TextMessagePushNotification notification = std::move(it->second);
        it = m_notificationsByDueTime.erase(it);
        m_pushNotificationClient->send(notification);
    }
}

void TextMessagePushNotificationQueue::onEngineEvent(const EngineEvent &event)
{
    // With nothing queued there is nothing to remove, so the event's messages are not looked at.
    if (event.type() != EngineEventType::TextMessagesUpdatedEngineEvent || m_notificationsByDueTime.empty())
        return;
    const auto *updated = dynamic_cast<const TextMessagesUpdatedEngineEvent *>(&event);
    if (updated == nullptr)
        return;
    // Readers by message id; one message (the usual case) is compared directly.
    QHash<qint64, const TextMessageReadTimestamps *> readersByMessageId;
    qint64 onlyMessageId = 0;
    const TextMessageReadTimestamps *onlyReaders = nullptr;
    for (const TextMessage &message : updated->textMessages()) {
        const TextMessageReadTimestamps &readers = message.properties().textMessageReadTimestamps();
        if (readers.isEmpty())
            continue;
        // If a message id occurs twice in the event, the later readers replace the earlier ones.
        readersByMessageId.insert(message.textMessageId(), &readers);
        onlyMessageId = message.textMessageId();
        onlyReaders = &readers;
    }
    if (readersByMessageId.isEmpty())
        return;
    // Counts distinct ids, so one message listed twice still takes the direct comparison.
    const bool single = readersByMessageId.size() == 1;
    if (single)
        onlyReaders = readersByMessageId.value(onlyMessageId);
    for (auto it = m_notificationsByDueTime.begin(); it != m_notificationsByDueTime.end();) {
        const qint64 messageId = it->second.m_messageId;
        const TextMessageReadTimestamps *readers =
            single ? (messageId == onlyMessageId ? onlyReaders : nullptr) : readersByMessageId.value(messageId);
        // Both message and user must match: if message 7 is queued for users 1 and 2 and only user
        // 1 has read it, user 2's push stays. Entries of one user for several device tokens all
        // go.
        if (readers != nullptr && readers->contains(it->second.m_userId))
            it = m_notificationsByDueTime.erase(it);
        else
            ++it;
    }
}

} // namespace push_notification_sender_impl
