#pragma once

#include "storage/entity_type.h"

#include <QHash>
#include <QSqlQuery>

class QSqlDatabase;

namespace storage_impl {

class TransactionAutomator;

// One persistent counter per entity kind in table ID_COUNTER, handing out
// 1, 2, 3 ... Its statements are its own. With an automator set, drawing an
// id opens the turn's transaction first, so that the counter's write and the
// row it was drawn for cost one COMMIT instead of two.
class EntityIdCounterDaoImpl {
public:
    explicit EntityIdCounterDaoImpl(QSqlDatabase *database);
    EntityIdCounterDaoImpl(const EntityIdCounterDaoImpl &) = delete;
    EntityIdCounterDaoImpl &operator=(const EntityIdCounterDaoImpl &) = delete;

    void init();
    // Not owned; null leaves the counter's writes to SQLite's autocommit.
    void setTransactionAutomator(TransactionAutomator *automator) { m_transactionAutomator = automator; }
    // Never returns an id twice while this object lives, also when the
    // transaction that stored the counter was rolled back (a failed event,
    // a lost turn): the counter then continues after the last id returned.
    qint64 nextEntityId(EntityType entityType);

private:
    QSqlDatabase *m_database;
    TransactionAutomator *m_transactionAutomator = nullptr;
    // The last id returned per kind.
    QHash<int, qint64> m_lastReturnedIds;
    QSqlQuery m_selectQuery;
    QSqlQuery m_updateQuery;
    QSqlQuery m_insertQuery;
};

} // namespace storage_impl
