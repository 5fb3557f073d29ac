#include "vudov_core/log_line_bound.h"

#include "vudov_core/green_timer.h"

#include <QDebug>
#include <QObject>

namespace {

thread_local LogGate *t_currentGate = nullptr;

} // namespace

bool LogGate::admitsLineOnThisThread()
{
    LogGate *gate = t_currentGate;
    if (gate == nullptr)
        return true;
    if (gate->passedCount < gate->limit) {
        ++gate->passedCount;
        return true;
    }
    ++gate->droppedCount;
    return false;
}

ScopedLogGate::ScopedLogGate(LogGate *gate)
    : m_previous(t_currentGate)
{
    t_currentGate = gate;
}

ScopedLogGate::~ScopedLogGate()
{
    t_currentGate = m_previous;
}

LogLineBound::LogLineBound(QObject *owner, const QString &what, int firstLineCount, qint64 summaryIntervalMs)
    : m_what(what)
    , m_firstLineCount(firstLineCount)
    , m_summaryIntervalMs(summaryIntervalMs)
    , m_owner(owner)
{
}

LogLineBound::~LogLineBound()
{
    // The timer goes with the owner; the owner's destructor runs this one
    // first when the bound is its member. An owner that outlives the bound
    // (a pool of connections) keeps the timer a little longer: it must no
    // longer reach this object.
    // Only its timeout: the timer's context still has to hear of its end.
    if (m_summaryTimer != nullptr)
        QObject::disconnect(m_summaryTimer, &GreenTimer::timeout, nullptr, nullptr);
    if (m_unsummarisedCount > 0)
        logSummary();
}

bool LogLineBound::admit()
{
    if (m_loggedCount < m_firstLineCount) {
        ++m_loggedCount;
        return true;
    }
    countUnlogged(1);
    return false;
}

void LogLineBound::countUnlogged(qint64 count)
{
    if (count <= 0)
        return;
    m_unloggedCount += count;
    m_unsummarisedCount += count;
    // Made on first need, in the thread that logs: most peers never need it.
    if (m_summaryTimer == nullptr) {
        m_summaryTimer = new GreenTimer(m_owner);
        m_summaryTimer->setSingleShot(true);
        m_summaryTimer->setInterval(m_summaryIntervalMs);
        QObject::connect(m_summaryTimer, &GreenTimer::timeout, m_summaryTimer, [this] { logSummary(); });
        m_summaryTimer->start();
    }
}

void LogLineBound::logSummary()
{
    qCritical().noquote() << QStringLiteral("%1: %2 more not logged within %3 ms")
                                 .arg(m_what)
                                 .arg(m_unsummarisedCount)
                                 .arg(m_summaryIntervalMs);
    m_unsummarisedCount = 0;
    // The next occurrence starts the next interval.
    if (m_summaryTimer != nullptr) {
        m_summaryTimer->deleteLater();
        m_summaryTimer = nullptr;
    }
}
