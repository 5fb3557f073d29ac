#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QSqlDatabase;
class QTimer;

namespace storage_impl {

// Opens a transaction before the first write of an event-loop turn and commits
// it from a zero-interval timer, that is once control is back in the event
// loop. The timer tells that a turn has begun one; SQLite tells whether it is
// still open.
class TransactionAutomator : public QObject {
public:
    // A COMMIT refused because another connection holds a lock is tried again
    // after this pause; the transaction stays open meanwhile.
    static constexpr int DefaultBusyRetryIntervalMs = 100;
    // A COMMIT deferred this long gets a critical line, repeated at most once
    // per this interval while the deferral lasts.
    static constexpr int DefaultLongDeferralMs = 60000;
    // At destruction there is no later turn: the COMMIT is tried again for at
    // most this long, then the writes are given up as lost.
    static constexpr int FinalCommitTimeLimitMs = 1000;

    explicit TransactionAutomator(QSqlDatabase *database, int busyRetryIntervalMs = DefaultBusyRetryIntervalMs,
                                  int longDeferralMs = DefaultLongDeferralMs);
    // Commits a transaction that is still open.
    ~TransactionAutomator() override;

    // Called before every write. Opens the turn's transaction; when SQLite has
    // rolled the open one back (a full disk, for one), reports its writes lost
    // at once and opens a new one for this write.
    void begin();
    void commit();
    // Commits the open transaction now, a refused COMMIT tried again for at
    // most FinalCommitTimeLimitMs; the destructor's commit. False when its
    // writes were lost (reported as a lost turn); true also with nothing open.
    bool commitNow();

    bool isTransactionOpen() const;
    // Number of turns whose COMMIT failed or whose transaction SQLite rolled
    // back: their writes are not in the file, so whoever keeps copies of them
    // must drop those copies.
    qint64 lostTurnCount() const { return m_lostTurnCount; }
    // Called once per lost turn, after the failed transaction was rolled back;
    // for a transaction that SQLite rolled back, before the next write.
    void setLostTurnHandler(std::function<void()> handler) { m_lostTurnHandler = std::move(handler); }

private:
    enum class CommitOutcome { Committed, Busy, Lost };
    // A busy refusal with the transaction intact gives Busy unless
    // `lastAttempt`; every other failure rolls back and counts a lost turn.
    CommitOutcome tryCommit(bool lastAttempt);
    void openTransaction();
    void reportLostTurn();
    void logLongDeferral();
    bool sqliteTransactionOpen() const;

    QSqlDatabase *m_database;
    QTimer *m_timer;
    int m_busyRetryIntervalMs;
    int m_longDeferralMs;
    // Writes of the open transaction, for the long-deferral line.
    qint64 m_pendingWriteCount = 0;
    QElapsedTimer m_deferredSince;
    QElapsedTimer m_longDeferralLogged;
    qint64 m_lostTurnCount = 0;
    std::function<void()> m_lostTurnHandler;
};

} // namespace storage_impl
