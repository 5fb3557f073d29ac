/*
 * Forwards each operation of the local data item DAO straight to the wrapped DAO, so the result or
 * exception a caller sees is the wrapped DAO's own. The DAO pointer is the sole state, which
 * leaves nothing here that could go stale after a write.
 */
#include "storage/storage_cache/src/impl/local_data_item_cache.h"

#include "vudov_core/function_name.h"

namespace storage_cache_impl {

LocalDataItemCache::LocalDataItemCache(LocalDataItemDao *localDataItemDao)
    : m_localDataItemDao(localDataItemDao)
{
}

// The DAO pointer is borrowed: nothing is deleted here, so the DAO must outlive this object.
LocalDataItemCache::~LocalDataItemCache() = default;

qint64 LocalDataItemCache::nextLocalDataItemId()
{
    return m_localDataItemDao->nextLocalDataItemId();
}

void LocalDataItemCache::insertLocalDataItem(const LocalDataItem &localDataItem)
{
    m_localDataItemDao->insertLocalDataItem(localDataItem);
}

void LocalDataItemCache::updateLocalDataItem(const LocalDataItem &localDataItem)
{
    m_localDataItemDao->updateLocalDataItem(localDataItem);
}

LocalDataItem LocalDataItemCache::findLocalDataItemByLocalDataItemId(qint64 localDataItemId)
{
    return m_localDataItemDao->findLocalDataItemByLocalDataItemId(localDataItemId);
}

LocalDataItemList LocalDataItemCache::selectLocalDataItemsByDataType(const LocalDataItemDataType &dataType, int limit)
{
    return m_localDataItemDao->selectLocalDataItemsByDataType(dataType, limit);
}

void LocalDataItemCache::deleteLocalDataItemByLocalDataItemId(qint64 localDataItemId)
{
    m_localDataItemDao->deleteLocalDataItemByLocalDataItemId(localDataItemId);
}

void LocalDataItemCache::deleteLocalDataItemsByDataType(const LocalDataItemDataType &dataType)
{
    m_localDataItemDao->deleteLocalDataItemsByDataType(dataType);
}

// StorageCacheImpl calls this together with the clear of its other caches.
void LocalDataItemCache::clear()
{
}

QString LocalDataItemCache::toString() const
{
    return VUDOV_SHORT_CLASS_NAME + QStringLiteral("[Empty]");
}

} // namespace storage_cache_impl
