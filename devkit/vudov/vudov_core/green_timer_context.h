#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>

class GreenTimer;

// The pending GreenTimers of one thread, sorted by deadline and checked by one
// repeating 100 ms service timer. Deadlines are read from a monotonic clock,
// so a step of the wall clock neither fires nor stalls timers. Scheduling and
// unscheduling touch one entry; a service tick touches only the expired ones.
class GreenTimerContext : public QObject {
    Q_OBJECT

public:
    static constexpr int kServiceIntervalMillis = 100;
    // Deadlines are set this much before the requested interval, so that the
    // tick resolution spreads the actual delay evenly around it.
    static constexpr qint64 kEarlinessMillis = 50;

    using Clock = std::function<qint64()>;

    // The calling thread's context, created on first use; it lives as long
    // as the thread runs.
    static GreenTimerContext *forCurrentThread();

    // Milliseconds of the monotonic clock (or of the clock set for tests).
    qint64 now() const;
    // Replaces the clock; an empty one restores the monotonic clock. Tests
    // drive the context this way, calling onService() themselves.
    void setClock(const Clock &clock);

    // (Re)schedules the timer to fire after the interval from now. A deadline
    // past the clock's end is clamped to it: that timer never fires.
    void schedule(GreenTimer *timer, qint64 intervalMillis);
    void unschedule(QObject *timer);
    int pendingTimerCount() const { return int(m_timers.size()); }

public slots:
    void onService();
    // A deleted timer leaves no entry behind.
    void onTimerDestroyed(QObject *timer);

private:
    using TimerMap = std::multimap<qint64, GreenTimer *>;

    GreenTimerContext();

    struct Entry {
        TimerMap::iterator position;
        bool pending = false;
    };

    TimerMap m_timers;
    // Where each known timer stands in m_timers, so that a restart does not
    // search. A timer stays known (with its destroyed signal connected)
    // until it is deleted.
    QHash<QObject *, Entry> m_entries;
    QTimer m_serviceTimer;
    Clock m_clock;
};
