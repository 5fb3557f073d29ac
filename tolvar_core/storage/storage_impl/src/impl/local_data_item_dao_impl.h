#pragma once

#include "storage/local_data_item_dao.h"

#include <QStringList>

namespace storage_impl {

class DaoImplNeeds;

// Items of this installation in table LOCAL_DATA_ITEM, with the triggers that
// drop the cache snapshot items as soon as any other table changes.
class LocalDataItemDaoImpl : public LocalDataItemDao {
public:
    explicit LocalDataItemDaoImpl(DaoImplNeeds *daoImplNeeds);

    void init();
    // The tables the triggers cover: every table but LOCAL_DATA_ITEM and
    // SQLite's own ("sqlite_...", on which no trigger may be made).
    QStringList loadAvailableTableNames();

    qint64 nextLocalDataItemId() override;
    void insertLocalDataItem(const LocalDataItem &localDataItem) override;
    void updateLocalDataItem(const LocalDataItem &localDataItem) override;
    LocalDataItem findLocalDataItemByLocalDataItemId(qint64 localDataItemId) override;
    LocalDataItemList selectLocalDataItemsByDataType(const LocalDataItemDataType &dataType, int limit) override;
    void deleteLocalDataItemByLocalDataItemId(qint64 localDataItemId) override;
    void deleteLocalDataItemsByDataType(const LocalDataItemDataType &dataType) override;

private:
    void createTriggers();
    void dropTriggers();

    DaoImplNeeds *m_daoImplNeeds;
};

} // namespace storage_impl
