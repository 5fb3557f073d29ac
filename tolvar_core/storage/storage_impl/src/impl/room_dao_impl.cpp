#include "storage/storage_impl/src/impl/room_dao_impl.h"

#include "persistent_data_entities/room.h"
#include "persistent_data_entities/room_list.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"
#include "storage/storage_impl/src/impl/entity_id_counter_dao_impl.h"

#include <QVariant>

Room storage_impl::readRoom(const QSqlQuery &query)
{
    return Room(query.value(0).toLongLong(), RoomType::fromInt(query.value(1).toInt()), query.value(2).toString(),
                RoomProperties::fromByteArray(query.value(3).toByteArray()), query.value(4).toLongLong(),
                query.value(5).toLongLong());
}

storage_impl::RoomDaoImpl::RoomDaoImpl(DaoImplNeeds *daoImplNeeds) : m_daoImplNeeds(daoImplNeeds) {}

void storage_impl::RoomDaoImpl::init()
{
    m_daoImplNeeds->execSqlQuery(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS ROOM (ROOM_ID INTEGER PRIMARY KEY, ROOM_TYPE INTEGER NOT NULL, ROOM_NAME TEXT, "
        "PROPERTIES BLOB, CREATED_UTC_MILLIS INTEGER NOT NULL, LAST_MODIFIED_UTC_MILLIS INTEGER NOT NULL)"));
}

qint64 storage_impl::RoomDaoImpl::nextRoomId()
{
    return m_daoImplNeeds->entityIdCounterDao()->nextEntityId(EntityType::Room);
}

void storage_impl::RoomDaoImpl::insertRoom(const Room &room)
{
    QSqlQuery *query = m_daoImplNeeds->preparedQuery(
        "INSERT INTO ROOM (ROOM_ID, ROOM_TYPE, ROOM_NAME, PROPERTIES, CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    query->bindValue(0, room.roomId());
    query->bindValue(1, int(room.roomType().value()));
    query->bindValue(2, room.roomName());
    query->bindValue(3, room.properties().toByteArray());
    query->bindValue(4, room.createdUtcMillis());
    query->bindValue(5, room.lastModifiedUtcMillis());
    query->exec();
    STORAGE_IMPL_CHECK_QUERY(*query);
}

void storage_impl::RoomDaoImpl::updateRoom(const Room &room)
{
    // The stored creation time stays.
    QSqlQuery *query = m_daoImplNeeds->preparedQuery(
        "UPDATE ROOM SET ROOM_TYPE = ?, ROOM_NAME = ?, PROPERTIES = ?, LAST_MODIFIED_UTC_MILLIS = ? WHERE ROOM_ID = ?");
    query->bindValue(0, int(room.roomType().value()));
    query->bindValue(1, room.roomName());
    query->bindValue(2, room.properties().toByteArray());
    query->bindValue(3, room.lastModifiedUtcMillis());
    query->bindValue(4, room.roomId());
    query->exec();
    STORAGE_IMPL_CHECK_QUERY(*query);
}

Room storage_impl::RoomDaoImpl::findRoomByRoomId(qint64 roomId)
{
    QSqlQuery *query = m_daoImplNeeds->preparedQuery("SELECT * FROM ROOM WHERE ROOM_ID = ?");
    query->bindValue(0, roomId);
    query->exec();
    STORAGE_IMPL_CHECK_QUERY(*query);
    Room room;
    if (query->next())
        room = readRoom(*query);
    STORAGE_IMPL_CHECK_QUERY(*query);
    query->finish();
    return room;
}

RoomList storage_impl::RoomDaoImpl::selectAllRooms()
{
    QSqlQuery *query = m_daoImplNeeds->preparedQuery("SELECT * FROM ROOM");
    query->exec();
    STORAGE_IMPL_CHECK_QUERY(*query);
    RoomList rooms;
    while (query->next())
        rooms.append(readRoom(*query));
    STORAGE_IMPL_CHECK_QUERY(*query);
    query->finish();
    return rooms;
}

void storage_impl::RoomDaoImpl::deleteRoomByRoomId(qint64 roomId)
{
    QSqlQuery *query = m_daoImplNeeds->preparedQuery("DELETE FROM ROOM WHERE ROOM_ID = ?");
    query->bindValue(0, roomId);
    query->exec();
    STORAGE_IMPL_CHECK_QUERY(*query);
}
