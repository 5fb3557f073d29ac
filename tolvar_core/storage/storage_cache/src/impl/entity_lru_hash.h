#pragma once

#include "storage/storage_cache/src/impl/entity_cache_traits.h"

#include <QHash>
#include <QMap>
#include <QVector>
#include <QtGlobal>

namespace storage_cache_impl {

// A bounded map from entity id to a copy of the entity that evicts the least
// recently used entry. A read refreshes an entry exactly like a write.
template <typename Entity>
class EntityLruHash {
public:
    static constexpr int DefaultMaxSize = 1024;

    explicit EntityLruHash(int maxSize = DefaultMaxSize)
        : m_maxSize(maxSize)
    {
    }
    ~EntityLruHash() { clear(); }
    EntityLruHash(const EntityLruHash &) = delete;
    EntityLruHash &operator=(const EntityLruHash &) = delete;

    int size() const { return m_entryById.size(); }
    int maxSize() const { return m_maxSize; }
    bool contains(qint64 id) const { return m_entryById.contains(id); }

    // Replaces an entry of the same id; evicts the least recently used ones
    // beyond the bound.
    void insert(qint64 id, const Entity &value)
    {
        remove(id);
        Entry *entry = new Entry {id, value, s_nextSequence++};
        m_entryById.insert(id, entry);
        m_entryBySequence.insert(entry->sequence, entry);
        while (m_entryById.size() > m_maxSize) {
            const auto oldest = m_entryBySequence.begin();
            Entry *evicted = oldest.value();
            m_entryBySequence.erase(oldest);
            m_entryById.remove(evicted->id);
            delete evicted;
        }
    }

    // A copy of the entity, which becomes the most recently used one; the null
    // entity when the id is absent, and then nothing changes.
    Entity value(qint64 id)
    {
        Entry *entry = m_entryById.value(id);
        if (!entry)
            return Entity();
        m_entryBySequence.remove(entry->sequence);
        entry->sequence = s_nextSequence++;
        m_entryBySequence.insert(entry->sequence, entry);
        return entry->value;
    }

    void remove(qint64 id)
    {
        Entry *entry = m_entryById.take(id);
        if (!entry)
            return;
        m_entryBySequence.remove(entry->sequence);
        delete entry;
    }

    // The bound and the sequence counter stay.
    void clear()
    {
        qDeleteAll(m_entryById);
        m_entryById.clear();
        m_entryBySequence.clear();
    }

private:
    struct Entry {
        qint64 id;
        Entity value;
        qint64 sequence;
    };

    QHash<qint64, Entry *> m_entryById;
    // Not owning; the lowest sequence is the least recently used entry.
    QMap<qint64, Entry *> m_entryBySequence;
    int m_maxSize;
    // One counter per entity type, shared by all its hashes and never reset,
    // so that no two entries ever share a sequence.
    static qint64 s_nextSequence;
};

template <typename Entity>
qint64 EntityLruHash<Entity>::s_nextSequence = 0;

// The by-id find of a cache over its LRU hash: a hit is answered from memory;
// a miss asks the DAO and keeps a found entity. A null answer is not kept, so
// the next find of that id asks again.
template <typename Entity>
Entity findThroughLruHash(EntityLruHash<Entity> *hash, typename EntityCacheTraits<Entity>::Dao *dao, qint64 id)
{
    if (hash->contains(id))
        return hash->value(id);
    const Entity entity = EntityCacheTraits<Entity>::find(dao, id);
    if (!entity.isNull())
        hash->insert(id, entity);
    return entity;
}

// The by-ids selection over the find above, one id at a time (the DAO's own
// by-ids query is never used): ascending id, each entity once, ids without an
// entity skipped.
template <typename Entity>
typename EntityCacheTraits<Entity>::List selectThroughLruHash(EntityLruHash<Entity> *hash,
                                                              typename EntityCacheTraits<Entity>::Dao *dao,
                                                              const QVector<qint64> &ids)
{
    QMap<qint64, Entity> found;
    for (const qint64 id : ids) {
        const Entity entity = findThroughLruHash(hash, dao, id);
        if (!entity.isNull())
            found.insert(id, entity);
    }
    return typename EntityCacheTraits<Entity>::List(found.values());
}

} // namespace storage_cache_impl
