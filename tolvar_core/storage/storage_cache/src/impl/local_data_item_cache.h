#pragma once

#include "storage/local_data_item_dao.h"

#include <QString>

namespace storage_cache_impl {

// Keeps nothing: every operation goes to the DAO, whose triggers decide what
// a stored snapshot item is worth.
class LocalDataItemCache : public LocalDataItemDao {
public:
    explicit LocalDataItemCache(LocalDataItemDao *localDataItemDao);
    ~LocalDataItemCache() override;

    qint64 nextLocalDataItemId() override;
    void insertLocalDataItem(const LocalDataItem &localDataItem) override;
    void updateLocalDataItem(const LocalDataItem &localDataItem) override;
    LocalDataItem findLocalDataItemByLocalDataItemId(qint64 localDataItemId) override;
    LocalDataItemList selectLocalDataItemsByDataType(const LocalDataItemDataType &dataType, int limit) override;
    void deleteLocalDataItemByLocalDataItemId(qint64 localDataItemId) override;
    void deleteLocalDataItemsByDataType(const LocalDataItemDataType &dataType) override;

    // Nothing to drop.
    void clear();
    // Always "LocalDataItemCache[Empty]".
    QString toString() const;

private:
    LocalDataItemDao *m_localDataItemDao;
};

} // namespace storage_cache_impl
