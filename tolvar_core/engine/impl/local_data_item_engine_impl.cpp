/*
 * Stores the read times of text messages as local data items and reads or deletes such items
 * through the DAO. Long id lists are split over several items, and each insert or delete is
 * followed by its own event carrying the item.
 */
#include "engine/impl/local_data_item_engine_impl.h"

#include "engine/engine.h"
#include "engine/engine_events.h"
#include "storage/storage.h"

#include <QMap>

engine_impl::LocalDataItemEngineImpl::LocalDataItemEngineImpl(Storage *storage, Engine *engine)
    : LocalDataItemEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
}

void engine_impl::LocalDataItemEngineImpl::createTextMessagesReadTimestampsItems(const QVector<qint64> &textMessageIds,
                                                                                 qint64 readUtcMillis)
{
    // Cut before anything is written.
    QVector<QVector<qint64>> pieces;
    // For 250 ids the pieces hold 100, 100 and 50. An empty list gives no piece, so nothing is
    // written or emitted.
    for (int start = 0; start < textMessageIds.size(); start += MaxTextMessageIdsPerItem)
        pieces << textMessageIds.mid(start, MaxTextMessageIdsPerItem);
    LocalDataItemDao *dao = m_storage->localDataItemDao();
    for (const QVector<qint64> &piece : pieces) {
        // A map keyed by message id: an id repeated within a piece is stored once.
        QMap<qint64, qint64> readTimestamps;
        for (const qint64 textMessageId : piece)
            readTimestamps.insert(textMessageId, readUtcMillis);
        LocalDataItem item(dao->nextLocalDataItemId(), LocalDataItemDataType::Undefined, QByteArray());
        item.setDataAsTextMessagesReadTimestamps(readTimestamps);
        dao->insertLocalDataItem(item);
        emit engineEvent(LocalDataItemCreatedEngineEvent(item));
    }
}

LocalDataItemList
engine_impl::LocalDataItemEngineImpl::selectLocalDataItemsByDataType(const LocalDataItemDataType &dataType, int limit)
{
    return m_storage->localDataItemDao()->selectLocalDataItemsByDataType(dataType, limit);
}

void engine_impl::LocalDataItemEngineImpl::deleteLocalDataItemByLocalDataItemId(qint64 localDataItemId)
{
    LocalDataItemDao *dao = m_storage->localDataItemDao();
    // Read before the delete, since the event carries the whole item. An unknown id ends the call
    // without an event.
    const LocalDataItem item = dao->findLocalDataItemByLocalDataItemId(localDataItemId);
    if (item.isNull())
        return;
    dao->deleteLocalDataItemByLocalDataItemId(localDataItemId);
    emit engineEvent(LocalDataItemDeletedEngineEvent(item));
}
