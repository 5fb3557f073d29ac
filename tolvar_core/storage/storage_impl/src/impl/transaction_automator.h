#pragma once

#include <QObject>

#include <functional>

class QSqlDatabase;
class QTimer;

namespace storage_impl {

// Opens a transaction before the first write of an event-loop turn and commits
// it from a zero-interval timer, that is once control is back in the event
// loop. Whether a transaction is open is told by the timer alone.
class TransactionAutomator : public QObject {
public:
    // A COMMIT refused because another connection holds a lock is tried again
    // after this pause; the transaction stays open meanwhile.
    static constexpr int DefaultBusyRetryIntervalMs = 100;
    // At destruction there is no later turn: this many tries, then the writes
    // are given up as lost.
    static constexpr int FinalCommitAttempts = 3;

    explicit TransactionAutomator(QSqlDatabase *database, int busyRetryIntervalMs = DefaultBusyRetryIntervalMs);
    // Commits a transaction that is still open.
    ~TransactionAutomator() override;

    void begin();
    void commit();

    bool isTransactionOpen() const;
    // Number of turns whose COMMIT failed: their writes are not in the file,
    // so whoever keeps copies of them must drop those copies.
    qint64 lostTurnCount() const { return m_lostTurnCount; }
    // Called once per lost turn, after the failed transaction was rolled back.
    void setLostTurnHandler(std::function<void()> handler) { m_lostTurnHandler = std::move(handler); }

private:
    enum class CommitOutcome { Committed, Busy, Lost };
    // A busy refusal with the transaction intact gives Busy unless
    // `lastAttempt`; every other failure rolls back and counts a lost turn.
    CommitOutcome tryCommit(bool lastAttempt);
    bool sqliteTransactionOpen() const;

    QSqlDatabase *m_database;
    QTimer *m_timer;
    int m_busyRetryIntervalMs;
    qint64 m_lostTurnCount = 0;
    std::function<void()> m_lostTurnHandler;
};

} // namespace storage_impl
