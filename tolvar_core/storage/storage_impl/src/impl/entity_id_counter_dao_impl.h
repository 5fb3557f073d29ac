#pragma once

#include "storage/entity_type.h"

#include <QSqlQuery>

class QSqlDatabase;

namespace storage_impl {

// One persistent counter per entity kind in table ID_COUNTER, handing out
// 1, 2, 3 ... Its statements are its own and open no transaction: they join
// the turn's transaction when one is open.
class EntityIdCounterDaoImpl {
public:
    explicit EntityIdCounterDaoImpl(QSqlDatabase *database);
    EntityIdCounterDaoImpl(const EntityIdCounterDaoImpl &) = delete;
    EntityIdCounterDaoImpl &operator=(const EntityIdCounterDaoImpl &) = delete;

    void init();
    qint64 nextEntityId(EntityType entityType);

private:
    QSqlDatabase *m_database;
    QSqlQuery m_selectQuery;
    QSqlQuery m_updateQuery;
    QSqlQuery m_insertQuery;
};

} // namespace storage_impl
