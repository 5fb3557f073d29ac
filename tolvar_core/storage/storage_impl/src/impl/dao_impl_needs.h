#pragma once

#include "storage/storage_exception.h"
#include "storage/storage_impl/src/impl/sql_error_text.h"
#include "vudov_core/function_name.h"

#include <QDebug>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <functional>

class QSqlDatabase;

namespace storage_impl {

class EntityIdCounterDaoImpl;
class TransactionAutomator;

// Where a failure was detected: "ns::Class::function:LINE".
#define STORAGE_IMPL_WHERE (VUDOV_FUNCTION_NAME + QLatin1Char(':') + QString::number(__LINE__))

// The failure check of every DAO statement: a valid last error is logged at
// critical level and thrown, the where text being the enclosing function and
// the line of the check.
#define STORAGE_IMPL_CHECK_QUERY(query)                                                                     \
    do {                                                                                                    \
        if ((query).lastError().isValid()) {                                                                \
            const QString storageImplErrorText = storage_impl::sqlErrorText((query).lastError());           \
            qCritical() << storageImplErrorText;                                                            \
            throw StorageException(STORAGE_IMPL_WHERE, storageImplErrorText);                               \
        }                                                                                                   \
    } while (0)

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

    EntityIdCounterDaoImpl *entityIdCounterDao() const { return m_entityIdCounterDao; }
    TransactionAutomator *transactionAutomator() const { return m_transactionAutomator; }
    QSqlDatabase *database() const { return m_database; }

    // A read whose id list is written into the text: prefix, the ids in
    // decimal joined by ",", suffix. The ids are numbers only, so nothing from
    // outside reaches the SQL. Duplicates are dropped and the ids sorted, then
    // cut into chunks of chunkSize, one statement each; the rows of all chunks
    // are concatenated, which keeps an ORDER BY over the listed id column
    // ascending. Statements ordered otherwise pass lessThan, by which the
    // concatenation is merged (stable). Failures throw with the given where text.
    template <typename Row>
    QVector<Row> inListRead(const char *prefix, const QVector<qint64> &ids, const char *suffix,
                            const std::function<Row(const QSqlQuery &)> &readRow, const QString &where,
                            const std::function<bool(const Row &, const Row &)> &lessThan = {},
                            int chunkSize = DefaultInListChunkSize);

    // The IN-list text of one chunk (exposed for the read above and for tests).
    static QString inListSqlText(const char *prefix, const QVector<qint64> &ids, const char *suffix);
    // Ids per statement: the requested size, lowered so that a chunk of the
    // longest ids stays within the connection's statement length limit.
    int inListChunkSize(const char *prefix, const char *suffix, int requested) const;

private:
    [[noreturn]] void throwQueryError(const QSqlQuery &query, const QString &where);

    QSqlDatabase *m_database;
    EntityIdCounterDaoImpl *m_entityIdCounterDao;
    QHash<qint64, QSqlQuery *> m_preparedQueries;
    TransactionAutomator *m_transactionAutomator;
};

template <typename Row>
QVector<Row> DaoImplNeeds::inListRead(const char *prefix, const QVector<qint64> &ids, const char *suffix,
                                      const std::function<Row(const QSqlQuery &)> &readRow, const QString &where,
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
        query.exec(inListSqlText(prefix, sortedIds.mid(offset, count), suffix));
        if (query.lastError().isValid())
            throwQueryError(query, where);
        while (query.next())
            rows.append(readRow(query));
        if (query.lastError().isValid())
            throwQueryError(query, where);
        offset += count;
    } while (offset < sortedIds.size());
    if (lessThan && sortedIds.size() > chunkSize)
        std::stable_sort(rows.begin(), rows.end(), lessThan);
    return rows;
}

} // namespace storage_impl
