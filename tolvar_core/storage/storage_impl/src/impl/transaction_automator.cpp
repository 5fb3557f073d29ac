#include "storage/storage_impl/src/impl/transaction_automator.h"

#include "storage/storage_impl/src/impl/sql_error_text.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <sqlite3.h>

namespace {

// SQLITE_BUSY and SQLITE_LOCKED, also in their extended forms.
bool isBusyError(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && ((code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED);
}

} // namespace

storage_impl::TransactionAutomator::TransactionAutomator(QSqlDatabase *database, int busyRetryIntervalMs,
                                                         int longDeferralMs)
    : TransactionEvents(nullptr)
    , m_database(database)
    , m_timer(new QTimer(this))
    , m_busyRetryIntervalMs(busyRetryIntervalMs)
    , m_longDeferralMs(longDeferralMs)
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &TransactionAutomator::commit);
}

storage_impl::TransactionAutomator::~TransactionAutomator()
{
    commitNow();
    sqlite3_finalize(m_savepointStatement);
    sqlite3_finalize(m_releaseStatement);
}

bool storage_impl::TransactionAutomator::commitNow()
{
    if (!m_timer->isActive())
        return true;
    m_timer->stop();
    // The connection does not wait for locks itself, so the pauses between
    // tries are taken here, within the time limit of shutdown.
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        const bool lastAttempt = elapsed.elapsed() + m_busyRetryIntervalMs >= FinalCommitTimeLimitMs;
        const CommitOutcome outcome = tryCommit(lastAttempt);
        if (outcome != CommitOutcome::Busy)
            return outcome == CommitOutcome::Committed;
        QThread::msleep(ulong(m_busyRetryIntervalMs));
    }
}

bool storage_impl::TransactionAutomator::isTransactionOpen() const
{
    return m_timer->isActive();
}

void storage_impl::TransactionAutomator::begin()
{
    if (m_timer->isActive()) {
        if (sqliteTransactionOpen()) {
            ++m_pendingWriteCount;
            setEventSavepoint();
            return;
        }
        // SQLite rolled the whole transaction back after a failed statement.
        // Reported now, before this write: run in autocommit mode it would be
        // stored, and a report at COMMIT time would cover it too.
        m_timer->stop();
        qCritical() << "The transaction was rolled back by SQLite, the earlier writes of this event-loop turn are lost";
        reportLostTurn();
    }
    openTransaction();
}

void storage_impl::TransactionAutomator::openTransaction()
{
    m_timer->start(0);
    m_pendingWriteCount = 1;
    m_deferredSince.invalidate();
    m_longDeferralLogged.invalidate();
    const QSqlError error = m_database->exec(QStringLiteral("BEGIN TRANSACTION")).lastError();
    if (error.isValid()) {
        // Without a transaction the writes of this turn run in autocommit mode;
        // the next write tries to open one again.
        m_timer->stop();
        qCritical() << "BEGIN TRANSACTION failed:" << sqlErrorText(error);
        return;
    }
    emit transactionOpened();
    setEventSavepoint();
}

void storage_impl::TransactionAutomator::setEventSavepoint()
{
    if (!m_isEventScopeOpen || m_isSavepointSet)
        return;
    const QSqlError error = execPrepared(&m_savepointStatement, "SAVEPOINT");
    if (error.isValid()) {
        qCritical() << "SAVEPOINT failed, a failing event cannot undo its writes:" << sqlErrorText(error);
        return;
    }
    m_isSavepointSet = true;
}

QSqlError storage_impl::TransactionAutomator::execPrepared(sqlite3_stmt **statement, const char *verb)
{
    const QVariant handle = m_database->driver() ? m_database->driver()->handle() : QVariant();
    sqlite3 *db = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                      ? *static_cast<sqlite3 *const *>(handle.data())
                      : nullptr;
    if (db == nullptr)
        return QSqlError(QStringLiteral("no SQLite handle"), QString(), QSqlError::ConnectionError);
    if (*statement == nullptr) {
        const QByteArray sql = QByteArray(verb) + ' ' + EventSavepointName;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(*statement);
            *statement = nullptr;
            return QSqlError(QString::fromUtf8(sqlite3_errmsg(db)), QString(), QSqlError::StatementError,
                             QString::number(sqlite3_extended_errcode(db)));
        }
    }
    const int result = sqlite3_step(*statement);
    sqlite3_reset(*statement);
    if (result == SQLITE_DONE)
        return QSqlError();
    return QSqlError(QString::fromUtf8(sqlite3_errmsg(db)), QString(), QSqlError::StatementError,
                     QString::number(result));
}

void storage_impl::TransactionAutomator::beginEventScope()
{
    m_isEventScopeOpen = true;
    m_isSavepointSet = false;
}

void storage_impl::TransactionAutomator::endEventScope()
{
    if (m_isSavepointSet && sqliteTransactionOpen()) {
        const QSqlError error = execPrepared(&m_releaseStatement, "RELEASE");
        if (error.isValid())
            qCritical() << "RELEASE failed:" << sqlErrorText(error);
    }
    m_isEventScopeOpen = false;
    m_isSavepointSet = false;
}

bool storage_impl::TransactionAutomator::rollBackEventScope()
{
    const bool wasSet = m_isSavepointSet;
    m_isEventScopeOpen = false;
    m_isSavepointSet = false;
    if (!wasSet)
        return true;
    if (!m_timer->isActive() || !sqliteTransactionOpen()) {
        m_timer->stop();
        qCritical() << "The transaction was rolled back by SQLite, the writes of this event-loop turn are lost";
        reportLostTurn();
        return false;
    }
    const QString name = QLatin1String(EventSavepointName);
    QSqlError error = m_database->exec(QStringLiteral("ROLLBACK TO %1").arg(name)).lastError();
    if (!error.isValid())
        error = m_database->exec(QStringLiteral("RELEASE %1").arg(name)).lastError();
    if (!error.isValid())
        return true;
    // The event's writes cannot be told from the turn's: all go.
    qCritical() << "ROLLBACK TO failed, the writes of this event-loop turn are lost:" << sqlErrorText(error);
    m_timer->stop();
    m_database->exec(QStringLiteral("ROLLBACK"));
    reportLostTurn();
    return false;
}

void storage_impl::TransactionAutomator::commit()
{
    // Busy: the writes are intact in the open transaction, and later writes
    // join it until the retry commits them all.
    if (tryCommit(false) != CommitOutcome::Busy)
        return;
    if (!m_deferredSince.isValid())
        m_deferredSince.start();
    logLongDeferral();
    m_timer->start(m_busyRetryIntervalMs);
}

void storage_impl::TransactionAutomator::logLongDeferral()
{
    const qint64 deferredMs = m_deferredSince.elapsed();
    if (deferredMs < m_longDeferralMs
        || (m_longDeferralLogged.isValid() && m_longDeferralLogged.elapsed() < m_longDeferralMs))
        return;
    m_longDeferralLogged.start();
    qCritical().nospace() << "COMMIT deferred for " << deferredMs << " ms, the database is still busy; "
                          << m_pendingWriteCount << " writes wait";
}

storage_impl::TransactionAutomator::CommitOutcome storage_impl::TransactionAutomator::tryCommit(bool lastAttempt)
{
    const QSqlError error = m_database->exec(QStringLiteral("COMMIT")).lastError();
    if (!error.isValid()) {
        // A commit from a nested event loop inside an event takes the
        // savepoint with it; a later write of the event sets a new one.
        m_isSavepointSet = false;
        emit transactionCommitted();
        return CommitOutcome::Committed;
    }
    const bool stillOpen = sqliteTransactionOpen();
    if (stillOpen && isBusyError(error) && !lastAttempt) {
        qWarning() << "COMMIT deferred, the database is busy:" << sqlErrorText(error);
        return CommitOutcome::Busy;
    }
    qCritical() << "COMMIT failed, the writes of this event-loop turn are lost:" << sqlErrorText(error);
    // Whatever failure left the transaction open must not linger into the
    // next turn, where it would be committed with unrelated writes.
    if (stillOpen) {
        const QSqlError rollbackError = m_database->exec(QStringLiteral("ROLLBACK")).lastError();
        if (rollbackError.isValid())
            qCritical() << "ROLLBACK failed:" << sqlErrorText(rollbackError);
    }
    reportLostTurn();
    return CommitOutcome::Lost;
}

void storage_impl::TransactionAutomator::reportLostTurn()
{
    m_isSavepointSet = false;
    m_pendingWriteCount = 0;
    ++m_lostTurnCount;
    if (m_lostTurnHandler)
        m_lostTurnHandler();
    emit transactionLost();
}

bool storage_impl::TransactionAutomator::sqliteTransactionOpen() const
{
    const QVariant handle = m_database->driver() ? m_database->driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return true; // unknown: a ROLLBACK without a transaction is harmless
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.data());
    return db && sqlite3_get_autocommit(db) == 0;
}
