#pragma once

#include <QString>
#include <QtGlobal>

#include <limits>

class GreenTimer;
class QObject;

// Lets a caller bound what code below it logs on this thread: while a gate
// is current (ScopedLogGate), the process's message handlers (the
// application logger's, the tests' capture) ask it about every line of the
// thread and drop those it refuses.
struct LogGate {
    // The first `limit` lines pass; the rest are counted and dropped.
    qint64 limit = 0;
    qint64 passedCount = 0;
    qint64 droppedCount = 0;

    // For the message handlers: true when the line is to be written. Never
    // logs. Without a current gate every line passes.
    static bool admitsLineOnThisThread();
};

// Makes the gate current on this thread for its lifetime; the gate current
// before comes back afterwards.
class ScopedLogGate {
public:
    explicit ScopedLogGate(LogGate *gate);
    ~ScopedLogGate();
    ScopedLogGate(const ScopedLogGate &) = delete;
    ScopedLogGate &operator=(const ScopedLogGate &) = delete;

private:
    LogGate *m_previous;
};

// The bound of one kind of line that an outside peer can provoke at will (a
// framing error, a refused message): the first FirstLineCount occurrences
// are logged as they stand, later ones only counted, and one summary line
// per summary interval gives the count, so that a hostile peer cannot fill
// the disk. Used in the thread of its owner; the summary timer is a child of
// the owner.
class LogLineBound {
public:
    static constexpr int DefaultFirstLineCount = 10;
    static constexpr qint64 DefaultSummaryIntervalMs = 60000;

    // `what` names the lines in the summary ("Framing errors of this connection").
    LogLineBound(QObject *owner, const QString &what, int firstLineCount = DefaultFirstLineCount,
                 qint64 summaryIntervalMs = DefaultSummaryIntervalMs);
    // Logs the summary of what is still unsummarised.
    ~LogLineBound();
    LogLineBound(const LogLineBound &) = delete;
    LogLineBound &operator=(const LogLineBound &) = delete;

    // One occurrence the caller logs itself: true when it is to be logged;
    // false counts it for the summary.
    bool admit();

    // Lines logged deep down, each one occurrence: every line logged on this
    // thread within `run` counts.
    template <typename Function>
    void runCountingLines(Function run)
    {
        m_gate = LogGate();
        m_gate.limit = qMax(qint64(0), m_firstLineCount - m_loggedCount);
        {
            ScopedLogGate scope(&m_gate);
            run();
        }
        m_loggedCount += m_gate.passedCount;
        countUnlogged(m_gate.droppedCount);
    }

    // One occurrence logged deep down in however many lines: all of them
    // are logged while it is among the first ones. `run` tells whether it
    // was an occurrence (a failure); a success that logged counts too.
    template <typename Function>
    bool runOneOccurrence(Function run)
    {
        const bool logs = m_loggedCount < m_firstLineCount;
        m_gate = LogGate();
        m_gate.limit = logs ? std::numeric_limits<qint64>::max() : 0;
        bool occurred;
        {
            ScopedLogGate scope(&m_gate);
            occurred = run();
        }
        if (occurred || m_gate.passedCount + m_gate.droppedCount > 0) {
            if (logs)
                ++m_loggedCount;
            else
                countUnlogged(1);
        }
        return occurred;
    }

    qint64 loggedCount() const { return m_loggedCount; }
    // Occurrences not logged, summarised or not yet.
    qint64 unloggedCount() const { return m_unloggedCount; }

private:
    void countUnlogged(qint64 count);
    void logSummary();

    LogGate m_gate;
    QString m_what;
    qint64 m_firstLineCount;
    qint64 m_summaryIntervalMs;
    GreenTimer *m_summaryTimer = nullptr;
    QObject *m_owner;
    qint64 m_loggedCount = 0;
    qint64 m_unloggedCount = 0;
    qint64 m_unsummarisedCount = 0;
};
