#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include "persistent_data_entities/room.h"

// Rooms as the storage, the engine and the handlers pass them: order and
// duplicates as built.
class RoomList : public QList<Room> {
public:
    RoomList() = default;
    RoomList(const QList<Room> &rooms)
        : QList<Room>(rooms)
    {
    }
    RoomList(std::initializer_list<Room> rooms)
        : QList<Room>(rooms)
    {
    }

    RoomList filterByAutoAddNewUsers() const;
    // The rooms whose id is in roomIds, in list order (not in the vector's).
    RoomList filterByRoomIds(const QVector<qint64> &roomIds) const;
    RoomList filterByRoomType(RoomType roomType) const;
    // One room per id, ascending by id; of several with one id, the last.
    RoomList uniqueByRoomId() const;
    // In list order, duplicates kept.
    QVector<qint64> roomIds() const;

    QString toString() const;
};
