#pragma once

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace tolvar_server_core_impl {

// Calls the owner's slot once after the interval, from a timer that is the
// owner's child and so goes with it. QTimer::singleShot's own timer outlives
// a receiver that is gone until its interval ends: with one per connection,
// the thread's timer list, which every moveToThread walks, would grow with
// the rate of new connections times the interval.
template <typename Owner, typename Slot>
void startOwnedSingleShot(Owner *owner, qint64 intervalMs, Slot slot)
{
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::CoarseTimer);
    QObject::connect(timer, &QTimer::timeout, owner, slot);
    QObject::connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
    timer->start(int(std::clamp<qint64>(intervalMs, 0, std::numeric_limits<int>::max())));
}

} // namespace tolvar_server_core_impl
