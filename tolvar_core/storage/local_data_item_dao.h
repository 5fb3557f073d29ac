#pragma once

#include <QList>
#include <QtGlobal>

#include "persistent_data_entities/local_data_item.h"

using LocalDataItemList = QList<LocalDataItem>;

// Storage interface of the data that belongs to this installation only. An
// item of data type StorageCache (the cache snapshot) lives only until any
// other table changes: storing one installs triggers that delete every such
// item on the next insert, update or delete elsewhere, and deleting them by
// that type removes the triggers again.
class LocalDataItemDao {
public:
    virtual ~LocalDataItemDao() {}

    virtual qint64 nextLocalDataItemId() = 0;
    virtual void insertLocalDataItem(const LocalDataItem &localDataItem) = 0;
    // Never touches the triggers.
    virtual void updateLocalDataItem(const LocalDataItem &localDataItem) = 0;
    // The null item when there is none.
    virtual LocalDataItem findLocalDataItemByLocalDataItemId(qint64 localDataItemId) = 0;
    // Ascending id; limit -1 means all, other values are SQLite's LIMIT.
    virtual LocalDataItemList selectLocalDataItemsByDataType(const LocalDataItemDataType &dataType, int limit) = 0;
    // Never touches the triggers.
    virtual void deleteLocalDataItemByLocalDataItemId(qint64 localDataItemId) = 0;
    virtual void deleteLocalDataItemsByDataType(const LocalDataItemDataType &dataType) = 0;
};
