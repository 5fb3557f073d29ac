#pragma once

#include <QList>
#include <QMap>
#include <QtGlobal>

#include <memory>

namespace storage_cache_impl {

// A whole table in memory from first use on, keyed by id, for the caches that
// hold their table entire (users, rooms, the two task tables). Unfilled until
// the first operation that needs it and again after clear.
template <typename Entity>
class WholeTableMap {
public:
    using Map = QMap<qint64, Entity>;

    bool isFilled() const { return bool(m_pMap); }
    int size() const { return m_pMap ? m_pMap->size() : 0; }

    // The map, filled first from selectAll() when unfilled, each entity under
    // keyOf(entity) in the list's order (a later one of the same id replaces
    // an earlier). It counts as filled only once selectAll returned: a failed
    // fill stores nothing, so that one transient error cannot make every row
    // read as absent until the next clear.
    template <typename SelectAll, typename KeyOf>
    Map &filled(SelectAll selectAll, KeyOf keyOf)
    {
        if (!m_pMap) {
            std::unique_ptr<Map> map(new Map);
            for (const Entity &entity : selectAll())
                map->insert(keyOf(entity), entity);
            m_pMap = std::move(map);
        }
        return *m_pMap;
    }

    void clear() { m_pMap.reset(); }

private:
    std::unique_ptr<Map> m_pMap;
};

} // namespace storage_cache_impl
