#pragma once

#include <QtGlobal>

class Room;
class RoomList;

// Storage interface of rooms.
class RoomDao {
public:
    virtual ~RoomDao() {}

    virtual qint64 nextRoomId() = 0;
    virtual void insertRoom(const Room &room) = 0;
    // Keeps the stored creation time; the entity's own is not written.
    virtual void updateRoom(const Room &room) = 0;
    // A null Room when there is none.
    virtual Room findRoomByRoomId(qint64 roomId) = 0;
    virtual RoomList selectAllRooms() = 0;
    virtual void deleteRoomByRoomId(qint64 roomId) = 0;
};
