#pragma once

#include "storage/storage_exception.h"
#include "storage/storage_impl/src/impl/sql_error_text.h"
#include "vudov_core/function_name.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QHash>
#include <QPair>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <functional>

class QSqlDatabase;

namespace storage_impl {

class EntityIdCounterDaoImpl;
class TransactionAutomator;

// Where a failure was detected: "ns::Class::function:LINE".
#define STORAGE_IMPL_WHERE (VUDOV_FUNCTION_NAME + QLatin1Char(':') + QString::number(__LINE__))

// Where a DAO runs a statement: its source file, line and function, taken at
// the call site by STORAGE_IMPL_SITE and turned into text only on failure.
struct QuerySite {
    const char *file;
    int line;
    const char *function;
    // "ns::Class::function:LINE", as STORAGE_IMPL_WHERE gives it.
    QString where() const;
};

#define STORAGE_IMPL_SITE (storage_impl::QuerySite {__FILE__, __LINE__, static_cast<const char *>(Q_FUNC_INFO)})

// The failure check of every DAO statement: a valid last error is logged at
// critical level and thrown, the where text being the enclosing function and
// the line of the check.
#define STORAGE_IMPL_CHECK_QUERY(query) storage_impl::DaoImplNeeds::check((query), STORAGE_IMPL_SITE)

// Row readers shared by the DAOs.
inline qint64 readInt64(const QSqlQuery &query)
{
    return query.value(0).toLongLong();
}
// Column 0 as stored: with an invalid QVariant as `nothing`, readOne tells a
// missing row from any stored value.
inline QVariant readFirstColumn(const QSqlQuery &query)
{
    return query.value(0);
}
inline QPair<qint64, qint64> readInt64Pair(const QSqlQuery &query)
{
    return qMakePair(query.value(0).toLongLong(), query.value(1).toLongLong());
}
// Adds the value to a checksum as 8 bytes little-endian.
inline void addLittleEndian(QCryptographicHash *hash, qint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    hash->addData(bytes, 8);
}

// What every SQLite DAO shares: the connection, the id counter, the cache of
// prepared statements and the transaction automator.
class DaoImplNeeds {
public:
    // Ids per IN-list statement at most; fewer when the connection's statement
    // length limit (which a build or sqlite3_limit may lower) needs it.
    static constexpr int DefaultInListChunkSize = 10000;

    DaoImplNeeds(QSqlDatabase *database, EntityIdCounterDaoImpl *entityIdCounterDao);
    ~DaoImplNeeds();
    DaoImplNeeds(const DaoImplNeeds &) = delete;
    DaoImplNeeds &operator=(const DaoImplNeeds &) = delete;

    void createIndexesIfNotExists(const QString &tableName, const QStringList &columnNames);
    // Runs a statement that returns no rows, outside the statement cache and
    // without opening a transaction.
    void execSqlQuery(const QString &sqlText);
    // The prepared statement of a SQL literal, keyed by the literal's address:
    // pass only texts with static storage duration. Any text that does not
    // begin with "SELECT " opens the turn's transaction.
    QSqlQuery *preparedQuery(const char *sqlText);

    // Whether a failed statement logs its error before it is thrown. The id
    // counter's failures are logged by whoever catches them.
    enum class FailureLog { Critical, None };

    // The query shapes of the DAOs. Each executes the statement, checks it
    // after executing and after stepping, finishes it (so that no read keeps
    // SQLite's read lock), and on failure logs the error text with the site
    // as log context (file, line, function) and throws StorageException at the
    // site's where text.
    //
    // The statement of a literal, each "?" bound in order to the values.
    template <typename... Values>
    QSqlQuery *bound(const char *sqlText, const Values &...values);
    // A write, or any statement whose rows are not read.
    static void run(QSqlQuery *query, const QuerySite &site, FailureLog log = FailureLog::Critical);
    template <typename... Values>
    void run(const char *sqlText, const QuerySite &site, const Values &...values);
    // The first row through readRow, or `nothing` when there is none.
    template <typename Row, typename ReadRow>
    static Row readOne(QSqlQuery *query, const QuerySite &site, ReadRow readRow, Row nothing = Row(),
                       FailureLog log = FailureLog::Critical);
    template <typename Row, typename ReadRow, typename... Values>
    Row readOne(const char *sqlText, const QuerySite &site, ReadRow readRow, const Values &...values);
    // Every row through readRow, appended in the statement's order.
    template <typename List, typename ReadRow>
    static List readAll(QSqlQuery *query, const QuerySite &site, ReadRow readRow);
    template <typename List, typename ReadRow, typename... Values>
    List readAll(const char *sqlText, const QuerySite &site, ReadRow readRow, const Values &...values);
    // Every row handed to visit(const QSqlQuery &), for results that are not a list.
    template <typename Visit>
    static void forEachRow(QSqlQuery *query, const QuerySite &site, Visit visit);

    // The failure check alone.
    static void check(const QSqlQuery &query, const QuerySite &site, FailureLog log = FailureLog::Critical)
    {
        if (Q_UNLIKELY(query.lastError().isValid()))
            fail(query, site, log);
    }
    [[noreturn]] static void fail(const QSqlQuery &query, const QuerySite &site, FailureLog log = FailureLog::Critical);

    EntityIdCounterDaoImpl *entityIdCounterDao() const { return m_entityIdCounterDao; }
    TransactionAutomator *transactionAutomator() const { return m_transactionAutomator; }
    QSqlDatabase *database() const { return m_database; }

    // A read whose id list is written into the text: prefix, the ids in
    // decimal joined by ",", suffix. The ids are numbers only, so nothing from
    // outside reaches the SQL. Duplicates are dropped and the ids sorted, then
    // cut into chunks of chunkSize, one statement each; the rows of all chunks
    // are concatenated, which keeps an ORDER BY over the listed id column
    // ascending. Statements ordered otherwise pass lessThan, by which the
    // concatenation is merged (stable). Failures throw as the shapes above do.
    template <typename Row>
    QVector<Row> inListRead(const char *prefix, const QVector<qint64> &ids, const char *suffix,
                            const std::function<Row(const QSqlQuery &)> &readRow, const QuerySite &site,
                            const std::function<bool(const Row &, const Row &)> &lessThan = {},
                            int chunkSize = DefaultInListChunkSize);

    // The IN-list text of one chunk (exposed for the read above and for tests).
    static QString inListSqlText(const char *prefix, const QVector<qint64> &ids, const char *suffix);
    // Ids per statement: the requested size, lowered so that a chunk of the
    // longest ids stays within the connection's statement length limit.
    int inListChunkSize(const char *prefix, const char *suffix, int requested) const;

private:
    QSqlDatabase *m_database;
    EntityIdCounterDaoImpl *m_entityIdCounterDao;
    QHash<qint64, QSqlQuery *> m_preparedQueries;
    TransactionAutomator *m_transactionAutomator;
};

template <typename Row>
QVector<Row> DaoImplNeeds::inListRead(const char *prefix, const QVector<qint64> &ids, const char *suffix,
                                      const std::function<Row(const QSqlQuery &)> &readRow, const QuerySite &site,
                                      const std::function<bool(const Row &, const Row &)> &lessThan, int chunkSize)
{
    QVector<qint64> sortedIds = ids;
    std::sort(sortedIds.begin(), sortedIds.end());
    sortedIds.erase(std::unique(sortedIds.begin(), sortedIds.end()), sortedIds.end());
    chunkSize = inListChunkSize(prefix, suffix, chunkSize);
    QVector<Row> rows;
    int offset = 0;
    do {
        const int count = std::min(chunkSize, int(sortedIds.size()) - offset);
        QSqlQuery query(*m_database);
        query.setForwardOnly(true);
        if (!query.exec(inListSqlText(prefix, sortedIds.mid(offset, count), suffix)))
            fail(query, site);
        while (query.next())
            rows.append(readRow(query));
        check(query, site);
        offset += count;
    } while (offset < sortedIds.size());
    if (lessThan && sortedIds.size() > chunkSize)
        std::stable_sort(rows.begin(), rows.end(), lessThan);
    return rows;
}

template <typename... Values>
QSqlQuery *DaoImplNeeds::bound(const char *sqlText, const Values &...values)
{
    QSqlQuery *query = preparedQuery(sqlText);
    int position = 0;
    // The comma fold binds in argument order.
    (query->bindValue(position++, QVariant(values)), ...);
    (void)position; // unused when there is nothing to bind
    return query;
}

template <typename... Values>
void DaoImplNeeds::run(const char *sqlText, const QuerySite &site, const Values &...values)
{
    run(bound(sqlText, values...), site);
}

template <typename Visit>
void DaoImplNeeds::forEachRow(QSqlQuery *query, const QuerySite &site, Visit visit)
{
    if (!query->exec())
        fail(*query, site);
    while (query->next())
        visit(static_cast<const QSqlQuery &>(*query));
    check(*query, site);
    query->finish();
}

template <typename Row, typename ReadRow>
Row DaoImplNeeds::readOne(QSqlQuery *query, const QuerySite &site, ReadRow readRow, Row nothing, FailureLog log)
{
    if (!query->exec())
        fail(*query, site, log);
    if (query->next())
        nothing = readRow(static_cast<const QSqlQuery &>(*query));
    check(*query, site, log);
    query->finish();
    return nothing;
}

template <typename Row, typename ReadRow, typename... Values>
Row DaoImplNeeds::readOne(const char *sqlText, const QuerySite &site, ReadRow readRow, const Values &...values)
{
    return readOne<Row>(bound(sqlText, values...), site, readRow);
}

template <typename List, typename ReadRow>
List DaoImplNeeds::readAll(QSqlQuery *query, const QuerySite &site, ReadRow readRow)
{
    List rows;
    forEachRow(query, site, [&](const QSqlQuery &row) { rows.append(readRow(row)); });
    return rows;
}

template <typename List, typename ReadRow, typename... Values>
List DaoImplNeeds::readAll(const char *sqlText, const QuerySite &site, ReadRow readRow, const Values &...values)
{
    return readAll<List>(bound(sqlText, values...), site, readRow);
}

} // namespace storage_impl
