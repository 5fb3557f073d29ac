#include "tolvar_server_core/impl/deadline_list.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tolvar_server_core_impl {

DeadlineList::DeadlineList(OnDue onDue)
    : m_onDue(std::move(onDue))
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { onTimeout(); });
}

void DeadlineList::set(QObject *object, qint64 intervalMs)
{
    remove(object);
    // At least 1 ms: a deadline set from its own call comes in a later pass.
    const qint64 dueMs = m_clock.elapsed() + std::max<qint64>(intervalMs, 1);
    m_byObject.insert(object, m_byDue.emplace(dueMs, object));
    arm();
}

void DeadlineList::remove(QObject *object)
{
    const auto found = m_byObject.find(object);
    if (found == m_byObject.end())
        return;
    m_byDue.erase(found.value());
    m_byObject.erase(found);
    // The timer stays: it finds nothing due and runs for the next one.
}

qint64 DeadlineList::remainingMs(QObject *object) const
{
    const auto found = m_byObject.constFind(object);
    if (found == m_byObject.constEnd())
        return -1;
    return std::max<qint64>(found.value()->first - m_clock.elapsed(), 0);
}

void DeadlineList::onTimeout()
{
    const qint64 nowMs = m_clock.elapsed();
    // One at a time: a call may remove or set others.
    while (!m_byDue.empty() && m_byDue.begin()->first <= nowMs) {
        QObject *object = m_byDue.begin()->second;
        m_byObject.remove(object);
        m_byDue.erase(m_byDue.begin());
        m_onDue(object);
    }
    arm();
}

void DeadlineList::arm()
{
    if (m_byDue.empty())
        return;
    const qint64 dueMs = m_byDue.begin()->first;
    if (m_timer.isActive() && m_armedDueMs <= dueMs)
        return;
    m_armedDueMs = dueMs;
    const qint64 intervalMs = std::max<qint64>(dueMs - m_clock.elapsed(), 0);
    m_timer.start(int(std::min<qint64>(intervalMs, std::numeric_limits<int>::max())));
}

} // namespace tolvar_server_core_impl
