/*
 * Runs the statements of the SQLite DAOs over one shared connection and turns their failures into
 * StorageException. A DAO hands a SQL literal to preparedQuery, directly or through the header's
 * templates; anything but a read opens the transaction there, and the statement comes from the
 * cache, ready for binding and execution. Texts built at run time, such as index creation and IN
 * lists, go through their own short-lived QSqlQuery instead, because the cache knows a text only
 * by its address.
 */
#include "storage/storage_impl/src/impl/dao_impl_needs.h"

#include "storage/storage_impl/src/impl/transaction_automator.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

// The connection and the id counter are borrowed, the automator is owned. The connection must
// outlive this object, because the destructor still commits through it.
storage_impl::DaoImplNeeds::DaoImplNeeds(QSqlDatabase *database, EntityIdCounterDaoImpl *entityIdCounterDao)
    : m_database(database)
    , m_entityIdCounterDao(entityIdCounterDao)
    , m_transactionAutomator(new TransactionAutomator(database))
{
}

storage_impl::DaoImplNeeds::~DaoImplNeeds()
{
    // The automator commits first: the statements must outlive that commit.
    delete m_transactionAutomator;
    qDeleteAll(m_preparedQueries);
}

void storage_impl::DaoImplNeeds::createIndexesIfNotExists(const QString &tableName, const QStringList &columnNames)
{
    for (const QString &columnName : columnNames) {
        // LOCAL_DATA_ITEM with DATA_TYPE gives IDX_LOCAL_DATA_ITEM_DATA_TYPE. IF NOT EXISTS
        // compares this name only, and the names go in unquoted, so they must be plain
        // identifiers.
        const QString indexName = QStringLiteral("IDX_") + tableName + QLatin1Char('_') + columnName;
        const QString sqlText = QStringLiteral("CREATE INDEX IF NOT EXISTS ") + indexName + QStringLiteral(" ON ")
                                + tableName + QLatin1Char('(') + columnName + QLatin1Char(')');
        QSqlQuery query(*m_database);
        query.exec(sqlText);
        STORAGE_IMPL_CHECK_QUERY(query);
    }
}

void storage_impl::DaoImplNeeds::execSqlQuery(const QString &sqlText)
{
    QSqlQuery query(*m_database);
    query.exec(sqlText);
    STORAGE_IMPL_CHECK_QUERY(query);
}

QSqlQuery *storage_impl::DaoImplNeeds::preparedQuery(const char *sqlText)
{
    // Runs before the cache lookup, so that a cached write opens a transaction too. The match is
    // exact: "select ..." or "WITH ..." counts as a write.
    if (sqlText == nullptr || qstrncmp(sqlText, "SELECT ", 7) != 0)
        m_transactionAutomator->begin();
    const qint64 key = qint64(reinterpret_cast<qintptr>(sqlText));
    // A new key gets a null entry here, and the reference lets the new statement be stored in
    // place.
    QSqlQuery *&cached = m_preparedQueries[key];
    if (cached != nullptr)
        return cached;
    cached = new QSqlQuery(*m_database);
    cached->setForwardOnly(true);
    if (cached->prepare(QString::fromUtf8(sqlText)))
        return cached;
    const QString message = QStringLiteral("QSqlQuery::prepare() failed; ") + sqlErrorText(cached->lastError())
                            + QStringLiteral("; ") + QString::fromUtf8(sqlText);
    // Dropped, so that a later call prepares the text again.
    delete cached;
    // Ends the life of the reference `cached`; the message was built earlier because it needs the
    // statement's last error.
    m_preparedQueries.remove(key);
    qCritical() << message;
    throw StorageException(STORAGE_IMPL_WHERE, message);
}

QString storage_impl::DaoImplNeeds::inListSqlText(const char *prefix, const QVector<qint64> &ids, const char *suffix)
{
    return QString::fromUtf8(prefix) + StringUtil::joinInt64(ids, 10) + QString::fromUtf8(suffix);
}

QString storage_impl::QuerySite::where() const
{
    return StringUtil::functionNameFromSignature(function) + QLatin1Char(':') + QString::number(line);
}

void storage_impl::DaoImplNeeds::run(QSqlQuery *query, const QuerySite &site, FailureLog log)
{
    if (!query->exec())
        fail(*query, site, log);
}

void storage_impl::DaoImplNeeds::fail(const QSqlQuery &query, const QuerySite &site, FailureLog log)
{
    const QString text = sqlErrorText(query.lastError());
    // The DAO's own file, line and function, as if it had logged itself.
    if (log == FailureLog::Critical)
        QMessageLogger(site.file, site.line, site.function).critical() << text;
    throw StorageException(site.where(), text);
}

int storage_impl::DaoImplNeeds::inListChunkSize(const char *prefix, const char *suffix, int requested) const
{
    // A chunk of 0 ids would keep the loop of inListRead from ever advancing.
    int chunkSize = std::max(1, requested);
    const QVariant handle = m_database->driver() ? m_database->driver()->handle() : QVariant();
    // The cast below is valid only for a handle of exactly this type; with another driver the
    // requested size stands.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return chunkSize;
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.data());
    if (db == nullptr)
        return chunkSize;
    // "-9223372036854775808" and its comma.
    constexpr qint64 longestIdWithComma = 21;
    // The -1 reads the limit without changing it. With a limit of 100000, a prefix of 40 bytes and
    // a suffix of 10, room is 99949, which holds 4759 ids of 21 bytes, so a request for 10000 is
    // lowered to 4759.
    const qint64 room =
        qint64(sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, -1)) - qint64(qstrlen(prefix)) - qint64(qstrlen(suffix)) - 1;
    if (room / longestIdWithComma < chunkSize)
        chunkSize = int(std::max<qint64>(1, room / longestIdWithComma));
    return chunkSize;
}
