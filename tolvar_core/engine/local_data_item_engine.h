#pragma once

#include <QObject>
#include <QVector>
#include <QtGlobal>

#include "persistent_data_entities/local_data_item.h"
#include "persistent_data_entities/local_data_item_data_type.h"
#include "storage/local_data_item_dao.h"

// The server's own data items. The storage cache's snapshot item is written
// by the cache itself, not here.
class LocalDataItemEngine : public QObject {
public:
    explicit LocalDataItemEngine(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~LocalDataItemEngine() override = default;

    // One read-timestamps item per 100 ids in input order, all read at the
    // given time; an id twice within one item is stored once.
    virtual void createTextMessagesReadTimestampsItems(const QVector<qint64> &textMessageIds, qint64 readUtcMillis) = 0;
    // Ascending id; limit -1 for all.
    virtual LocalDataItemList selectLocalDataItemsByDataType(const LocalDataItemDataType &dataType, int limit) = 0;
    // A missing id is no error.
    virtual void deleteLocalDataItemByLocalDataItemId(qint64 localDataItemId) = 0;
};
