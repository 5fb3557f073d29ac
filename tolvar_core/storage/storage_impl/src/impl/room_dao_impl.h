#pragma once

#include "storage/room_dao.h"

class QSqlQuery;
class Room;

namespace storage_impl {

class DaoImplNeeds;

// Builds a Room from the current row of a "SELECT * FROM ROOM" statement.
Room readRoom(const QSqlQuery &query);

// Rooms in table ROOM.
class RoomDaoImpl : public RoomDao {
public:
    explicit RoomDaoImpl(DaoImplNeeds *daoImplNeeds);

    void init();

    qint64 nextRoomId() override;
    void insertRoom(const Room &room) override;
    void updateRoom(const Room &room) override;
    Room findRoomByRoomId(qint64 roomId) override;
    RoomList selectAllRooms() override;
    void deleteRoomByRoomId(qint64 roomId) override;

private:
    DaoImplNeeds *m_daoImplNeeds;
};

} // namespace storage_impl
