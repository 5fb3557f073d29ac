#pragma once

#include "storage/transaction_events.h"

#include <QElapsedTimer>
#include <QSqlError>

#include <functional>

class QSqlDatabase;
struct sqlite3_stmt;
class QTimer;

namespace storage_impl {

// Opens a transaction before the first write of an event-loop turn and commits
// it from a zero-interval timer, that is once control is back in the event
// loop. The timer tells that a turn has begun one; SQLite tells whether it is
// still open.
class TransactionAutomator : public TransactionEvents {
    Q_OBJECT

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
    static constexpr char EventSavepointName[] = "tolvar_event";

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

    bool isTransactionOpen() const override;
    // Number of turns whose COMMIT failed or whose transaction SQLite rolled
    // back: their writes are not in the file, so whoever keeps copies of them
    // must drop those copies.
    qint64 lostTurnCount() const { return m_lostTurnCount; }
    // Called once per lost turn, after the failed transaction was rolled back;
    // for a transaction that SQLite rolled back, before the next write.
    void setLostTurnHandler(std::function<void()> handler) { m_lostTurnHandler = std::move(handler); }

    // The scope of one event, so that a failing event undoes its own writes
    // and leaves those of earlier events in the turn's transaction. The
    // first write inside the scope sets a savepoint; ending the scope
    // releases it, rolling back undoes the scope's writes. A scope without
    // writes costs nothing. Scopes do not nest.
    void beginEventScope();
    void endEventScope();
    // False when the turn's transaction is gone with the scope (SQLite
    // dropped it after a failed statement): the whole turn is lost then,
    // reported as such.
    bool rollBackEventScope();
    bool isEventScopeOpen() const { return m_isEventScopeOpen; }

    // transactionLost comes after the lost-turn handler ran.

private:
    enum class CommitOutcome { Committed, Busy, Lost };
    // A busy refusal with the transaction intact gives Busy unless
    // `lastAttempt`; every other failure rolls back and counts a lost turn.
    CommitOutcome tryCommit(bool lastAttempt);
    void openTransaction();
    void setEventSavepoint();
    // Runs the prepared statement, preparing it on first use.
    QSqlError execPrepared(sqlite3_stmt **statement, const char *verb);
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
    bool m_isEventScopeOpen = false;
    // A savepoint of the open scope exists in the transaction.
    bool m_isSavepointSet = false;
    // Prepared once on the SQLite handle: every guarded event with writes
    // runs both, and a statement through the Qt driver costs more than the
    // write it guards.
    sqlite3_stmt *m_savepointStatement = nullptr;
    sqlite3_stmt *m_releaseStatement = nullptr;
};

} // namespace storage_impl
