#pragma once

#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "persistent_data_entities/entity_page.h"
#include "storage/storage_cache/src/impl/entity_cache_traits.h"

#include <QByteArray>
#include <QHash>
#include <QVector>
#include <QtGlobal>

namespace storage_cache_impl {

// Per room and page size, the summary checksum that clients compare to tell
// whether their copy of a room is current. Computed from the owner's own id
// map (the owning cache, through its DAO interface), so no SQL is run when the
// owner has the room loaded. Single writes drop the rooms they touch.
template <typename Entity>
class SummaryChecksumCache {
public:
    using Owner = typename EntityCacheTraits<Entity>::Dao;

    // Page sizes come from clients and may take any value: a room keeps the
    // checksums of at most this many, dropping the least recently asked, so
    // that they cannot grow memory without bound.
    static constexpr int MaxPageSizesPerRoom = 8;

    explicit SummaryChecksumCache(Owner *owner)
        : m_owner(owner)
    {
    }

    QByteArray summaryChecksum(qint64 roomId, int pageSize)
    {
        const auto room = m_checksumsByRoomId.find(roomId);
        if (room != m_checksumsByRoomId.end()) {
            QVector<PageSizeChecksum> &checksums = room.value();
            for (int i = 0; i < checksums.size(); ++i) {
                if (checksums.at(i).pageSize != pageSize)
                    continue;
                const PageSizeChecksum asked = checksums.takeAt(i);
                checksums.append(asked);
                return asked.checksum;
            }
        }
        // Computed before anything is stored: a failed read of the owner
        // leaves the room as it was.
        const QByteArray checksum =
            EntityCacheTraits<Entity>::idToLastModifiedMap(m_owner, roomId).toEntityPages(pageSize).checksum();
        QVector<PageSizeChecksum> &checksums = m_checksumsByRoomId[roomId];
        if (checksums.size() >= MaxPageSizesPerRoom)
            checksums.removeFirst();
        checksums.append(PageSizeChecksum {pageSize, checksum});
        return checksum;
    }

    void dropRoom(qint64 roomId) { m_checksumsByRoomId.remove(roomId); }
    void dropRooms(const Entity &newEntity, const Entity &oldEntity)
    {
        dropRoom(EntityCacheTraits<Entity>::roomId(newEntity));
        dropRoom(EntityCacheTraits<Entity>::roomId(oldEntity));
    }
    void clear() { m_checksumsByRoomId.clear(); }
    // Rooms with a stored checksum.
    int size() const { return m_checksumsByRoomId.size(); }

    // The stored checksums per room and page size, for the snapshot.
    QHash<qint64, QHash<qint64, QByteArray>> checksums() const
    {
        QHash<qint64, QHash<qint64, QByteArray>> checksums;
        for (auto room = m_checksumsByRoomId.constBegin(); room != m_checksumsByRoomId.constEnd(); ++room) {
            QHash<qint64, QByteArray> &pageSizes = checksums[room.key()];
            for (const PageSizeChecksum &stored : room.value())
                pageSizes.insert(stored.pageSize, stored.checksum);
        }
        return checksums;
    }
    // Replaces every stored checksum; a room keeps at most the bound's
    // number of page sizes, and page sizes no client can ask are dropped.
    void setChecksums(const QHash<qint64, QHash<qint64, QByteArray>> &checksums)
    {
        m_checksumsByRoomId.clear();
        for (auto room = checksums.constBegin(); room != checksums.constEnd(); ++room) {
            QVector<PageSizeChecksum> stored;
            for (auto page = room.value().constBegin(); page != room.value().constEnd(); ++page)
                if (stored.size() < MaxPageSizesPerRoom && page.key() == qint64(int(page.key())))
                    stored.append(PageSizeChecksum {page.key(), page.value()});
            if (!stored.isEmpty())
                m_checksumsByRoomId.insert(room.key(), stored);
        }
    }

private:
    struct PageSizeChecksum {
        qint64 pageSize;
        QByteArray checksum;
    };

    Owner *m_owner;
    // Least recently asked page size first.
    QHash<qint64, QVector<PageSizeChecksum>> m_checksumsByRoomId;
};

} // namespace storage_cache_impl
