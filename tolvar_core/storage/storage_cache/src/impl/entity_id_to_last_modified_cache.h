#pragma once

#include "persistent_data_entities/entity_id_range.h"
#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "storage/storage_cache/src/impl/entity_cache_traits.h"

#include <QHash>
#include <QtGlobal>

namespace storage_cache_impl {

// Per room, the map of entity id to last modification time that the sync
// checksums are computed from. A room is loaded whole on its first request and
// then kept in step with the owner's writes; a room that is not loaded is left
// alone, as it will be read whole, with the change, when next asked.
template <typename Entity>
class EntityIdToLastModifiedCache {
public:
    using Dao = typename EntityCacheTraits<Entity>::Dao;

    explicit EntityIdToLastModifiedCache(Dao *dao)
        : m_dao(dao)
    {
    }
    ~EntityIdToLastModifiedCache() { clear(); }
    EntityIdToLastModifiedCache(const EntityIdToLastModifiedCache &) = delete;
    EntityIdToLastModifiedCache &operator=(const EntityIdToLastModifiedCache &) = delete;

    EntityIdToLastModifiedMap map(qint64 roomId) { return *loaded(roomId); }
    // Cut from the room's whole map, never asked of the DAO with the range;
    // empty when the range's first id is above its last.
    EntityIdToLastModifiedMap map(qint64 roomId, const EntityIdRange &range) { return loaded(roomId)->subMap(range); }

    // Called after the owner's write went through the DAO.
    void onInserted(const Entity &entity)
    {
        if (EntityIdToLastModifiedMap *map = m_mapByRoomId.value(Traits::roomId(entity)))
            map->insert(Traits::id(entity), entity.lastModifiedUtcMillis());
    }
    // An entity moved to another room leaves the old room's map and enters the new one's.
    void onUpdated(const Entity &newEntity, const Entity &oldEntity)
    {
        onDeleted(oldEntity);
        onInserted(newEntity);
    }
    void onDeleted(const Entity &entity)
    {
        if (EntityIdToLastModifiedMap *map = m_mapByRoomId.value(Traits::roomId(entity)))
            map->remove(Traits::id(entity));
    }

    void clear()
    {
        qDeleteAll(m_mapByRoomId);
        m_mapByRoomId.clear();
    }
    // Loaded rooms.
    int size() const { return m_mapByRoomId.size(); }

private:
    using Traits = EntityCacheTraits<Entity>;

    // The room's map, read from the DAO first when not loaded. The map is kept
    // only once the DAO returned: a failed read leaves the room unloaded, so
    // that one transient error cannot make it look empty until the next clear.
    EntityIdToLastModifiedMap *loaded(qint64 roomId)
    {
        if (EntityIdToLastModifiedMap *map = m_mapByRoomId.value(roomId))
            return map;
        auto *map = new EntityIdToLastModifiedMap(Traits::idToLastModifiedMap(m_dao, roomId));
        m_mapByRoomId.insert(roomId, map);
        return map;
    }

    Dao *m_dao;
    QHash<qint64, EntityIdToLastModifiedMap *> m_mapByRoomId;
};

} // namespace storage_cache_impl
