/*
 * Maps Room objects to rows of table ROOM and back. Writes bind the room's fields in the order of
 * the placeholders, while both reads share readRoom, which takes the columns by position. A new
 * room needs its id from nextRoomId first, since insertRoom stores the id it is given.
 */
#include "storage/storage_impl/src/impl/room_dao_impl.h"

#include "persistent_data_entities/room.h"
#include "persistent_data_entities/room_list.h"
#include "storage/storage_impl/src/impl/create_table_statements.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/entity_id_counter_dao_impl.h"

#include <QVariant>

// The indexes follow the table's column order, because the reads use SELECT *: a column added
// anywhere but at the end would shift the fields.
Room storage_impl::readRoom(const QSqlQuery &query)
{
    return Room(query.value(0).toLongLong(), RoomType::fromInt(query.value(1).toInt()), query.value(2).toString(),
                RoomProperties::fromByteArray(query.value(3).toByteArray()), query.value(4).toLongLong(),
                query.value(5).toLongLong());
}

storage_impl::RoomDaoImpl::RoomDaoImpl(DaoImplNeeds *daoImplNeeds)
    : m_daoImplNeeds(daoImplNeeds)
{
}

void storage_impl::RoomDaoImpl::init()
{
    m_daoImplNeeds->execSqlQuery(QString::fromLatin1(CreateRoomTable));
}

qint64 storage_impl::RoomDaoImpl::nextRoomId()
{
    // Opens the transaction when the counter has an automator, so the insert that follows can
    // share its commit.
    return m_daoImplNeeds->entityIdCounterDao()->nextEntityId(EntityType::Room);
}

void storage_impl::RoomDaoImpl::insertRoom(const Room &room)
{
    m_daoImplNeeds->run(
        "INSERT INTO ROOM (ROOM_ID, ROOM_TYPE, ROOM_NAME, PROPERTIES, CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        STORAGE_IMPL_SITE, room.roomId(), int(room.roomType().value()), room.roomName(),
        room.properties().toByteArray(), room.createdUtcMillis(), room.lastModifiedUtcMillis());
}

// An unknown id changes no row and is not reported.
void storage_impl::RoomDaoImpl::updateRoom(const Room &room)
{
    // The stored creation time stays.
    m_daoImplNeeds->run(
        "UPDATE ROOM SET ROOM_TYPE = ?, ROOM_NAME = ?, PROPERTIES = ?, LAST_MODIFIED_UTC_MILLIS = ? WHERE ROOM_ID = ?",
        STORAGE_IMPL_SITE, int(room.roomType().value()), room.roomName(), room.properties().toByteArray(),
        room.lastModifiedUtcMillis(), room.roomId());
}

Room storage_impl::RoomDaoImpl::findRoomByRoomId(qint64 roomId)
{
    // Without a matching row the result is a default-constructed Room.
    return m_daoImplNeeds->readOne<Room>("SELECT * FROM ROOM WHERE ROOM_ID = ?", STORAGE_IMPL_SITE, readRoom, roomId);
}

RoomList storage_impl::RoomDaoImpl::selectAllRooms()
{
    // No ORDER BY, so callers must not rely on the order of the rooms.
    return m_daoImplNeeds->readAll<RoomList>("SELECT * FROM ROOM", STORAGE_IMPL_SITE, readRoom);
}

void storage_impl::RoomDaoImpl::deleteRoomByRoomId(qint64 roomId)
{
    m_daoImplNeeds->run("DELETE FROM ROOM WHERE ROOM_ID = ?", STORAGE_IMPL_SITE, roomId);
}
