#include "vudov_core/green_timer.h"

#include "vudov_core/green_timer_context.h"

GreenTimer::GreenTimer(QObject *parent)
    : QObject(parent)
{
}

void GreenTimer::start()
{
    GreenTimerContext::forCurrentThread()->schedule(this, m_interval);
}

void GreenTimer::fire()
{
    // The next deadline counts from now, not from the missed one.
    if (!m_singleShot)
        GreenTimerContext::forCurrentThread()->schedule(this, m_interval);
    emit timeout();
}
