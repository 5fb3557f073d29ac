#pragma once

#include "persistent_data_entities/room.h"
#include "persistent_data_entities/room_list.h"
#include "storage/room_dao.h"
#include "storage/storage_cache/src/impl/whole_table_map.h"

#include <QString>

namespace storage_cache_impl {

// The whole ROOM table in memory from first use on, with the last answer of
// selectAllRooms kept until a room is written.
class RoomCache : public RoomDao {
public:
    explicit RoomCache(RoomDao *roomDao);
    ~RoomCache() override;

    qint64 nextRoomId() override;
    void insertRoom(const Room &room) override;
    // Keeps the cached creation time, as the DAO keeps the stored one.
    void updateRoom(const Room &room) override;
    Room findRoomByRoomId(qint64 roomId) override;
    // Ascending id.
    RoomList selectAllRooms() override;
    void deleteRoomByRoomId(qint64 roomId) override;

    // Back to unfilled; the database is untouched.
    void clear();
    // "RoomCache[Empty]" while unfilled, else the counts of the map and of
    // the kept room list.
    QString toString() const;

private:
    WholeTableMap<Room>::Map &map();

    RoomDao *m_roomDao;
    WholeTableMap<Room> m_map;
    // Empty means not built.
    RoomList m_allRooms;
};

} // namespace storage_cache_impl
