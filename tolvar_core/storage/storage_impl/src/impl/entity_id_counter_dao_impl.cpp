#include "storage/storage_impl/src/impl/entity_id_counter_dao_impl.h"

#include "storage/storage_impl/src/impl/create_table_statements.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/transaction_automator.h"

#include <QSqlDatabase>
#include <QVariant>

#include <algorithm>

namespace {

using storage_impl::DaoImplNeeds;

// Thrown without a log line of its own: the caller's failure handling logs.
constexpr DaoImplNeeds::FailureLog Quiet = DaoImplNeeds::FailureLog::None;

void prepare(QSqlQuery *query, QSqlDatabase *database, const QString &sqlText, const storage_impl::QuerySite &site)
{
    *query = QSqlQuery(*database);
    query->prepare(sqlText);
    DaoImplNeeds::check(*query, site, Quiet);
}

} // namespace

storage_impl::EntityIdCounterDaoImpl::EntityIdCounterDaoImpl(QSqlDatabase *database)
    : m_database(database)
{
}

void storage_impl::EntityIdCounterDaoImpl::init()
{
    QSqlQuery createQuery(*m_database);
    createQuery.exec(QString::fromLatin1(CreateIdCounterTable));
    DaoImplNeeds::check(createQuery, STORAGE_IMPL_SITE, Quiet);
    prepare(&m_selectQuery, m_database, QStringLiteral("SELECT NEXT_ENTITY_ID FROM ID_COUNTER WHERE ENTITY_TYPE = ?"),
            STORAGE_IMPL_SITE);
    prepare(&m_updateQuery, m_database,
            QStringLiteral("UPDATE ID_COUNTER SET NEXT_ENTITY_ID = ? WHERE ENTITY_TYPE = ?"), STORAGE_IMPL_SITE);
    prepare(&m_insertQuery, m_database, QStringLiteral("INSERT INTO ID_COUNTER VALUES (?, ?)"), STORAGE_IMPL_SITE);
}

qint64 storage_impl::EntityIdCounterDaoImpl::nextEntityId(EntityType entityType)
{
    if (m_transactionAutomator != nullptr)
        m_transactionAutomator->begin();
    const int kind = int(entityType);
    m_selectQuery.bindValue(0, kind);
    // Invalid when the kind has no row yet. The read is finished before the
    // write on the same row.
    const QVariant stored =
        DaoImplNeeds::readOne<QVariant>(&m_selectQuery, STORAGE_IMPL_SITE, readFirstColumn, QVariant(), Quiet);
    // A rolled-back counter may stand below ids already returned; ids of rows
    // that were never stored may come again only after a restart, when nobody
    // has seen them.
    const qint64 lastReturned = m_lastReturnedIds.value(kind, 0);
    const qint64 id = std::max(stored.isValid() ? stored.toLongLong() : qint64(1), lastReturned + 1);
    if (stored.isValid()) {
        m_updateQuery.bindValue(0, id + 1);
        m_updateQuery.bindValue(1, kind);
        DaoImplNeeds::run(&m_updateQuery, STORAGE_IMPL_SITE, Quiet);
    } else {
        m_insertQuery.bindValue(0, kind);
        m_insertQuery.bindValue(1, id + 1);
        DaoImplNeeds::run(&m_insertQuery, STORAGE_IMPL_SITE, Quiet);
    }
    m_lastReturnedIds.insert(kind, id);
    return id;
}
