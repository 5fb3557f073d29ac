#include "storage/storage_impl/src/impl/entity_id_counter_dao_impl.h"

#include "storage/storage_impl/src/impl/dao_impl_needs.h"

#include <QSqlDatabase>
#include <QVariant>

// Thrown without a log line of its own: the caller's failure handling logs.
#define ID_COUNTER_CHECK(query)                                                                  \
    do {                                                                                         \
        if ((query).lastError().isValid())                                                       \
            throw StorageException(STORAGE_IMPL_WHERE, storage_impl::sqlErrorText((query).lastError())); \
    } while (0)

storage_impl::EntityIdCounterDaoImpl::EntityIdCounterDaoImpl(QSqlDatabase *database) : m_database(database) {}

void storage_impl::EntityIdCounterDaoImpl::init()
{
    QSqlQuery createQuery(*m_database);
    createQuery.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS ID_COUNTER (ENTITY_TYPE INTEGER PRIMARY KEY, NEXT_ENTITY_ID INTEGER)"));
    ID_COUNTER_CHECK(createQuery);

    m_selectQuery = QSqlQuery(*m_database);
    m_selectQuery.prepare(QStringLiteral("SELECT NEXT_ENTITY_ID FROM ID_COUNTER WHERE ENTITY_TYPE = ?"));
    ID_COUNTER_CHECK(m_selectQuery);

    m_updateQuery = QSqlQuery(*m_database);
    m_updateQuery.prepare(QStringLiteral("UPDATE ID_COUNTER SET NEXT_ENTITY_ID = ? WHERE ENTITY_TYPE = ?"));
    ID_COUNTER_CHECK(m_updateQuery);

    m_insertQuery = QSqlQuery(*m_database);
    m_insertQuery.prepare(QStringLiteral("INSERT INTO ID_COUNTER VALUES (?, ?)"));
    ID_COUNTER_CHECK(m_insertQuery);
}

qint64 storage_impl::EntityIdCounterDaoImpl::nextEntityId(EntityType entityType)
{
    const int kind = int(entityType);
    m_selectQuery.bindValue(0, kind);
    m_selectQuery.exec();
    ID_COUNTER_CHECK(m_selectQuery);
    if (m_selectQuery.next()) {
        ID_COUNTER_CHECK(m_selectQuery);
        const qint64 id = m_selectQuery.value(0).toLongLong();
        // Releases the read before the write on the same row.
        m_selectQuery.finish();
        m_updateQuery.bindValue(0, id + 1);
        m_updateQuery.bindValue(1, kind);
        m_updateQuery.exec();
        ID_COUNTER_CHECK(m_updateQuery);
        return id;
    }
    ID_COUNTER_CHECK(m_selectQuery);
    m_selectQuery.finish();
    m_insertQuery.bindValue(0, kind);
    m_insertQuery.bindValue(1, qint64(2));
    m_insertQuery.exec();
    ID_COUNTER_CHECK(m_insertQuery);
    return 1;
}
