/*
 * Stores local data items and lets those of type StorageCache live only until another table
 * changes. Inserting such an item writes the row and then puts triggers on the other tables
 * present at that moment; the next row inserted, deleted or updated in one of them deletes the
 * StorageCache rows. Deleting by that type removes the triggers again. Creating and dropping both
 * list the tables afresh and build the trigger names with the same helper, which is how the drop
 * finds what the create made.
 */
#include "storage/storage_impl/src/impl/local_data_item_dao_impl.h"

#include "storage/storage_impl/src/impl/create_table_statements.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/entity_id_counter_dao_impl.h"

namespace {

// Reads by position from SELECT *, so the table's column order must stay id, type, data.
LocalDataItem readLocalDataItem(const QSqlQuery &query)
{
    return LocalDataItem(query.value(0).toLongLong(), LocalDataItemDataType::fromInt(query.value(1).toInt()),
                         query.value(2).toByteArray());
}

// A name as an SQL identifier: in double quotes, each double quote doubled.
// Table names come from the file's schema, which anyone may have extended.
QString quotedIdentifier(QString name)
{
    // The parameter is a copy because replace() edits in place: a"b becomes "a""b".
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

const char *const TriggerOperations[] = {"INSERT", "DELETE", "UPDATE"};

QString triggerName(const QString &tableName, const char *operation)
{
    // ROOM with INSERT gives "ON_ROOM_ROW_INSERT". Quoting comes last, over the whole name, so
    // that a quote inside the table name is doubled exactly once.
    return quotedIdentifier(QStringLiteral("ON_") + tableName + QStringLiteral("_ROW_") + QLatin1String(operation));
}

bool isSnapshot(const LocalDataItemDataType &dataType)
{
    return dataType == LocalDataItemDataType::StorageCache;
}

} // namespace

storage_impl::LocalDataItemDaoImpl::LocalDataItemDaoImpl(DaoImplNeeds *daoImplNeeds)
    : m_daoImplNeeds(daoImplNeeds)
{
}

void storage_impl::LocalDataItemDaoImpl::init()
{
    m_daoImplNeeds->execSqlQuery(QString::fromLatin1(CreateLocalDataItemTable));
    // Also serves the DELETE in the triggers, which runs once for each changed row of a covered
    // table.
    m_daoImplNeeds->createIndexesIfNotExists(QStringLiteral("LOCAL_DATA_ITEM"), {QStringLiteral("DATA_TYPE")});
}

QStringList storage_impl::LocalDataItemDaoImpl::loadAvailableTableNames()
{
    QStringList names;
    // LOCAL_DATA_ITEM is left out because a trigger on it would delete a snapshot as soon as it
    // was inserted. The names are collected and the read finished before the callers change the
    // schema.
    DaoImplNeeds::forEachRow(
        m_daoImplNeeds->bound("SELECT name FROM sqlite_schema WHERE type == 'table' and name != 'LOCAL_DATA_ITEM'"),
        STORAGE_IMPL_SITE, [&](const QSqlQuery &query) {
            const QString name = query.value(0).toString();
            // SQLite refuses triggers on its own tables (sqlite_stat1 appears after ANALYZE).
            if (!name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                names.append(name);
        });
    return names;
}

void storage_impl::LocalDataItemDaoImpl::createTriggers()
{
    for (const QString &tableName : loadAvailableTableNames()) {
        for (const char *operation : TriggerOperations) {
            // The type is written in as a number because SQLite allows no bound parameters inside
            // a trigger. That number stays in the database file, and IF NOT EXISTS keeps an old
            // trigger as it is, so the value of StorageCache must not change.
            m_daoImplNeeds->execSqlQuery(
                QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") + triggerName(tableName, operation)
                + QStringLiteral(" AFTER ") + QLatin1String(operation) + QStringLiteral(" ON ")
                + quotedIdentifier(tableName) + QStringLiteral(" BEGIN DELETE FROM LOCAL_DATA_ITEM WHERE DATA_TYPE = ")
                + QString::number(int(LocalDataItemDataType::StorageCache)) + QStringLiteral(";END"));
        }
    }
}

void storage_impl::LocalDataItemDaoImpl::dropTriggers()
{
    for (const QString &tableName : loadAvailableTableNames()) {
        // IF EXISTS covers tables created after the last snapshot, which have no triggers yet.
        for (const char *operation : TriggerOperations)
            m_daoImplNeeds->execSqlQuery(QStringLiteral("DROP TRIGGER IF EXISTS ") + triggerName(tableName, operation));
    }
}

qint64 storage_impl::LocalDataItemDaoImpl::nextLocalDataItemId()
{
    // Drawing an id writes to ID_COUNTER, itself a covered table: while the triggers exist, this
    // deletes the stored snapshots. Draw the id before inserting a snapshot, not after.
    return m_daoImplNeeds->entityIdCounterDao()->nextEntityId(EntityType::LocalDataItem);
}

void storage_impl::LocalDataItemDaoImpl::insertLocalDataItem(const LocalDataItem &localDataItem)
{
    m_daoImplNeeds->run("INSERT INTO LOCAL_DATA_ITEM (LOCAL_DATA_ITEM_ID, DATA_TYPE, DATA) VALUES (?, ?, ?)",
                        STORAGE_IMPL_SITE, localDataItem.localDataItemId(), int(localDataItem.dataType().value()),
                        localDataItem.data());
    // Comes after the INSERT, which has already opened the transaction; execSqlQuery, used for the
    // triggers, opens none itself.
    if (isSnapshot(localDataItem.dataType()))
        createTriggers();
}

void storage_impl::LocalDataItemDaoImpl::updateLocalDataItem(const LocalDataItem &localDataItem)
{
    // An unknown id matches no row and raises no error. Triggers are neither created nor dropped
    // here, whatever the type.
    m_daoImplNeeds->run("UPDATE LOCAL_DATA_ITEM SET DATA_TYPE = ?, DATA = ? WHERE LOCAL_DATA_ITEM_ID = ?",
                        STORAGE_IMPL_SITE, int(localDataItem.dataType().value()), localDataItem.data(),
                        localDataItem.localDataItemId());
}

// Gives a default-constructed item when the id has no row.
LocalDataItem storage_impl::LocalDataItemDaoImpl::findLocalDataItemByLocalDataItemId(qint64 localDataItemId)
{
    // Finished also when a row was found: an unfinished read keeps the file's read lock.
    return m_daoImplNeeds->readOne<LocalDataItem>("SELECT * FROM LOCAL_DATA_ITEM WHERE LOCAL_DATA_ITEM_ID = ?",
                                                  STORAGE_IMPL_SITE, readLocalDataItem, localDataItemId);
}

LocalDataItemList
storage_impl::LocalDataItemDaoImpl::selectLocalDataItemsByDataType(const LocalDataItemDataType &dataType, int limit)
{
    // -1 means no limit and has a statement of its own; a limit of 0 gives an empty list.
    if (limit == -1)
        return m_daoImplNeeds->readAll<LocalDataItemList>(
            "SELECT * FROM LOCAL_DATA_ITEM WHERE DATA_TYPE = ? ORDER BY LOCAL_DATA_ITEM_ID ASC", STORAGE_IMPL_SITE,
            readLocalDataItem, int(dataType.value()));
    return m_daoImplNeeds->readAll<LocalDataItemList>(
        "SELECT * FROM LOCAL_DATA_ITEM WHERE DATA_TYPE = ? ORDER BY LOCAL_DATA_ITEM_ID ASC LIMIT ?", STORAGE_IMPL_SITE,
        readLocalDataItem, int(dataType.value()), limit);
}

void storage_impl::LocalDataItemDaoImpl::deleteLocalDataItemByLocalDataItemId(qint64 localDataItemId)
{
    // Leaves the triggers in place even if this was the last snapshot; they then find nothing to
    // delete.
    m_daoImplNeeds->run("DELETE FROM LOCAL_DATA_ITEM WHERE LOCAL_DATA_ITEM_ID = ?", STORAGE_IMPL_SITE, localDataItemId);
}

void storage_impl::LocalDataItemDaoImpl::deleteLocalDataItemsByDataType(const LocalDataItemDataType &dataType)
{
    m_daoImplNeeds->run("DELETE FROM LOCAL_DATA_ITEM WHERE DATA_TYPE = ?", STORAGE_IMPL_SITE, int(dataType.value()));
    // With the snapshots gone the triggers have no work left, and dropping them spares later
    // writes their cost.
    if (isSnapshot(dataType))
        dropTriggers();
}
