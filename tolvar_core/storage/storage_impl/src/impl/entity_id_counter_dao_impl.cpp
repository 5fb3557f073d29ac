#include "storage/storage_impl/src/impl/entity_id_counter_dao_impl.h"

#include "storage/storage_impl/src/impl/create_table_statements.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"

#include <QSqlDatabase>
#include <QVariant>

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
    const int kind = int(entityType);
    m_selectQuery.bindValue(0, kind);
    // Invalid when the kind has no row yet. The read is finished before the
    // write on the same row.
    const QVariant stored =
        DaoImplNeeds::readOne<QVariant>(&m_selectQuery, STORAGE_IMPL_SITE, readFirstColumn, QVariant(), Quiet);
    if (stored.isValid()) {
        const qint64 id = stored.toLongLong();
        m_updateQuery.bindValue(0, id + 1);
        m_updateQuery.bindValue(1, kind);
        DaoImplNeeds::run(&m_updateQuery, STORAGE_IMPL_SITE, Quiet);
        return id;
    }
    m_insertQuery.bindValue(0, kind);
    m_insertQuery.bindValue(1, qint64(2));
    DaoImplNeeds::run(&m_insertQuery, STORAGE_IMPL_SITE, Quiet);
    return 1;
}
