#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

#include "persistent_data_entities/entity_id_range.h"
#include "persistent_data_entities/entity_page.h"
#include "persistent_data_entities/flat_set.h"

// For one room: every text message (or attachment) id with the time of its
// last change, ascending by id. What clients compare to synchronise.
class EntityIdToLastModifiedMap : public QMap<qint64, qint64> {
public:
    EntityIdToLastModifiedMap() = default;
    EntityIdToLastModifiedMap(const QMap<qint64, qint64> &map)
        : QMap<qint64, qint64>(map)
    {
    }

    FlatSet<qint64> entityIds() const;
    // Pages of pageSize entries (the last may be shorter); a pageSize below 1
    // gives pages of one entry. Each page's checksum is the SHA-1 over its
    // entries, each the id and the time as 8 bytes little-endian.
    EntityPageList toEntityPages(int pageSize) const;
    // The entries with first id <= id <= last id; the null flag is not consulted.
    EntityIdToLastModifiedMap subMap(const EntityIdRange &range) const;

    // "EntityIdToLastModifiedMap[id:time, ...]"
    QString toString() const;
};
