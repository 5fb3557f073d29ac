/*
 * Selects rooms from a list and extracts their ids. The filters leave this list as it is and
 * append matching rooms to a new one, so order and duplicates carry over; uniqueByRoomId goes
 * through a map instead and loses both.
 */
#include "persistent_data_entities/room_list.h"

#include "persistent_data_entities/entity_text.h"
#include "vudov_core/function_name.h"

#include <QMap>

RoomList RoomList::filterByAutoAddNewUsers() const
{
    RoomList result;
    for (const Room &room : *this) {
        if (room.properties().autoAddNewUsersToThisRoom())
            result.append(room);
    }
    return result;
}

RoomList RoomList::filterByRoomIds(const QVector<qint64> &roomIds) const
{
    RoomList result;
    for (const Room &room : *this) {
        // A linear search per room; an id given twice does not add its room twice, and no ids give
        // no rooms.
        if (roomIds.contains(room.roomId()))
            result.append(room);
    }
    return result;
}

RoomList RoomList::filterByRoomType(RoomType roomType) const
{
    RoomList result;
    for (const Room &room : *this) {
        if (room.roomType() == roomType)
            result.append(room);
    }
    return result;
}

RoomList RoomList::uniqueByRoomId() const
{
    QMap<qint64, Room> byId;
    // insert replaces an earlier room with the same id: ids 5, 3, 5 end as 3 and the second 5.
    for (const Room &room : *this)
        byId.insert(room.roomId(), room);
    return RoomList(byId.values());
}

QVector<qint64> RoomList::roomIds() const
{
    QVector<qint64> result;
    result.reserve(size());
    for (const Room &room : *this)
        result.append(room.roomId());
    return result;
}

QString RoomList::toString() const
{
    return EntityText::list(VUDOV_SHORT_CLASS_NAME, *this);
}
