/*
 * Serves room reads from a map of the whole table and passes writes on to the DAO. A write goes to
 * the DAO first, then to the map, and last drops the kept list, so a DAO call that throws leaves
 * both as they were. Both reads go through map(), which loads the table on demand.
 */
#include "storage/storage_cache/src/impl/room_cache.h"

#include "vudov_core/function_name.h"
#include "vudov_core/to_string_builder.h"

namespace storage_cache_impl {

RoomCache::RoomCache(RoomDao *roomDao)
    : m_roomDao(roomDao)
{
}

RoomCache::~RoomCache() = default;

qint64 RoomCache::nextRoomId()
{
    return m_roomDao->nextRoomId();
}

void RoomCache::insertRoom(const Room &room)
{
    m_roomDao->insertRoom(room);
    // If the map was still unfilled, map() loads it after the row was written, and this insert
    // then lands on the same id.
    map().insert(room.roomId(), room);
    m_allRooms.clear();
}

void RoomCache::updateRoom(const Room &room)
{
    m_roomDao->updateRoom(room);
    // The DAO leaves a missing room missing; so does the cache.
    WholeTableMap<Room>::Map &rooms = map();
    const auto stored = rooms.find(room.roomId());
    if (stored != rooms.end())
        stored.value() = Room(room.roomId(), room.roomType(), room.roomName(), room.properties(),
                              stored.value().createdUtcMillis(), room.lastModifiedUtcMillis());
    m_allRooms.clear();
}

Room RoomCache::findRoomByRoomId(qint64 roomId)
{
    return map().value(roomId);
}

RoomList RoomCache::selectAllRooms()
{
    // With no rooms the list stays empty, so it is built again from the map on each call.
    if (m_allRooms.isEmpty())
        m_allRooms = RoomList(map().values());
    return m_allRooms;
}

void RoomCache::deleteRoomByRoomId(qint64 roomId)
{
    m_roomDao->deleteRoomByRoomId(roomId);
    map().remove(roomId);
    m_allRooms.clear();
}

void RoomCache::clear()
{
    m_map.clear();
    m_allRooms.clear();
}

QString RoomCache::toString() const
{
    // Asks m_map directly, since going through map() would load the table just to print it.
    if (!m_map.isFilled())
        return VUDOV_SHORT_CLASS_NAME + QStringLiteral("[Empty]");
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addInt(QStringLiteral("m_pMap->size()"), m_map.size());
    builder.addInt(QStringLiteral("m_allRooms.size()"), m_allRooms.size());
    return builder.toString();
}

WholeTableMap<Room>::Map &RoomCache::map()
{
    return m_map.filled([this]() { return m_roomDao->selectAllRooms(); },
                        [](const Room &room) { return room.roomId(); });
}

} // namespace storage_cache_impl
