#pragma once

#include "engine/engine_event.h"
#include "engine/local_data_item_engine.h"

class Engine;
class Storage;

namespace engine_impl {

class LocalDataItemEngineImpl : public LocalDataItemEngine {
    Q_OBJECT

public:
    // At most this many message ids go into one read-timestamps item.
    static constexpr int MaxTextMessageIdsPerItem = 100;

    // The engine is the parent; neither it nor the storage is owned.
    LocalDataItemEngineImpl(Storage *storage, Engine *engine);

    void createTextMessagesReadTimestampsItems(const QVector<qint64> &textMessageIds, qint64 readUtcMillis) override;
    LocalDataItemList selectLocalDataItemsByDataType(const LocalDataItemDataType &dataType, int limit) override;
    void deleteLocalDataItemByLocalDataItemId(qint64 localDataItemId) override;

signals:
    void engineEvent(const EngineEvent &event);

private:
    Storage *m_storage;
    Engine *m_engine;
};

} // namespace engine_impl
