/*
 * Measures event loop stalls by how late a repeating timer's tick arrives compared with the
 * previous one.
 */
#include "vudov_core/event_loop_freeze_logger.h"

#include <QDateTime>
#include <QThread>
#include <QtDebug>

EventLoopFreezeLogger::EventLoopFreezeLogger(QObject *parent, const Clock &clock)
    : QObject(parent)
    , m_clock(clock)
    , m_timer(this)
{
    // Set before the timer starts, so the first tick is measured from construction.
    m_lastTickTime = now();
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kTickMillis);
    connect(&m_timer, &QTimer::timeout, this, &EventLoopFreezeLogger::onService);
    m_timer.start();
}

qint64 EventLoopFreezeLogger::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

void EventLoopFreezeLogger::onService()
{
    const qint64 current = now();
    // Ticks 350 ms apart give a lateness of 250 and are logged; 200 ms apart gives 100, which is
    // not.
    const qint64 late = current - m_lastTickTime - kTickMillis;
    m_lastTickTime = current;
    if (late > kTickMillis)
        qWarning() << "Freeze for" << late << "millis in" << QThread::currentThread()->objectName();
}
