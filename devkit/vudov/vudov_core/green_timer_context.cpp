#include "vudov_core/green_timer_context.h"

#include "vudov_core/green_timer.h"

#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QVector>

#include <chrono>
#include <limits>

namespace {

struct Registry {
    QMutex mutex;
    QHash<QThread *, GreenTimerContext *> contexts;
};

// Never destroyed: a thread may end while statics are torn down.
Registry &registry()
{
    static Registry *const instance = new Registry;
    return *instance;
}

void forget(QThread *thread, GreenTimerContext *context)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    if (r.contexts.value(thread) == context)
        r.contexts.remove(thread);
}

qint64 monotonicMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

GreenTimerContext::GreenTimerContext()
    : m_serviceTimer(this)
{
    connect(&m_serviceTimer, &QTimer::timeout, this, &GreenTimerContext::onService);
    m_serviceTimer.setInterval(kServiceIntervalMillis);
    m_serviceTimer.start();
}

GreenTimerContext *GreenTimerContext::forCurrentThread()
{
    QThread *const thread = QThread::currentThread();
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    if (GreenTimerContext *existing = r.contexts.value(thread))
        return existing;

    auto *context = new GreenTimerContext;
    r.contexts.insert(thread, context);
    // A later thread must never find the context of an ended one. A thread
    // that finishes takes its context down on itself (its posted deletions
    // would otherwise never run); the thread object's end covers threads
    // that never emit finished.
    connect(
        thread, &QThread::finished, context,
        [thread, context] {
            forget(thread, context);
            delete context;
        },
        Qt::DirectConnection);
    connect(
        thread, &QObject::destroyed, context,
        [thread, context] {
            forget(thread, context);
            context->deleteLater();
        },
        Qt::DirectConnection);
    return context;
}

qint64 GreenTimerContext::now() const
{
    return m_clock ? m_clock() : monotonicMillis();
}

void GreenTimerContext::setClock(const Clock &clock)
{
    m_clock = clock;
}

void GreenTimerContext::schedule(GreenTimer *timer, qint64 intervalMillis)
{
    // A deadline beyond the clock's range is the clock's end, which never
    // comes; computed without signed overflow.
    qint64 deadline = 0;
    if (__builtin_add_overflow(now(), intervalMillis, &deadline))
        deadline = intervalMillis > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    else if (__builtin_sub_overflow(deadline, kEarlinessMillis, &deadline))
        deadline = std::numeric_limits<qint64>::min();
    auto known = m_entries.find(timer);
    if (known == m_entries.end()) {
        known = m_entries.insert(timer, Entry());
        connect(timer, &QObject::destroyed, this, &GreenTimerContext::onTimerDestroyed);
    } else if (known->pending) {
        m_timers.erase(known->position);
    }
    // Placed before the entries of an equal deadline: of timers due at the
    // same moment, the one scheduled last fires first.
    known->position = m_timers.emplace_hint(m_timers.lower_bound(deadline), deadline, timer);
    known->pending = true;
}

void GreenTimerContext::unschedule(QObject *timer)
{
    const auto known = m_entries.find(timer);
    if (known != m_entries.end() && known->pending) {
        m_timers.erase(known->position);
        known->pending = false;
    }
}

void GreenTimerContext::onTimerDestroyed(QObject *timer)
{
    unschedule(timer);
    m_entries.remove(timer);
}

void GreenTimerContext::onService()
{
    const qint64 current = now();
    QVector<QPointer<GreenTimer>> expired;
    auto it = m_timers.begin();
    while (it != m_timers.end() && it->first < current) {
        expired.append(it->second);
        m_entries[it->second].pending = false;
        it = m_timers.erase(it);
    }
    for (const QPointer<GreenTimer> &timer : qAsConst(expired)) {
        // A handler of an earlier timer of this tick may have deleted it.
        if (timer)
            timer->fire();
    }
}
