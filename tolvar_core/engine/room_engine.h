#pragma once

#include <QObject>
#include <QVector>
#include <QtGlobal>

#include "persistent_data_entities/room.h"
#include "persistent_data_entities/room_list.h"
#include "persistent_data_entities/room_type.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "vudov_core/time_range.h"

// Rooms, public or private of two users, and the two cascades that empty
// them. A refusal is one critical line and no change; nothing reports it.
// Whether the requester may do this (membership, administrator) is decided
// by request processing before the call.
class RoomEngine : public QObject {
public:
    explicit RoomEngine(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~RoomEngine() override = default;

    virtual qint64 nextRoomId() = 0;
    // Checks everything before the first write: a room that is not null and
    // new, at least one relation, each of an existing user and of this room.
    // The relations are stored unannounced; one created event for the room.
    virtual void createRoom(const Room &room, const UserToRoomRelationList &relations) = 0;
    // Refused when the second user is missing or the two share a private
    // room; the first user is checked by createRoom.
    virtual void createPrivateRoom(qint64 firstUserId, qint64 secondUserId) = 0;
    // Stores the caller's fields as they are.
    virtual void updateRoom(const Room &room) = 0;
    // Tasks, attachments, messages, relations, then the room; the task and
    // relation events come first, then one RoomDeletedEngineEvent.
    virtual void deleteRoom(qint64 roomId) = 0;
    // Removes the whole threads of the top-level messages created in the
    // range, with their attachments and tasks; one ChatHistoryClearedEngineEvent
    // unless nothing was in the range.
    virtual void clearChatHistory(qint64 roomId, const TimeRange &createdTimeRange) = 0;
    virtual Room findRoomByRoomId(qint64 roomId) = 0;
    // The null room for two equal ids.
    virtual Room findPrivateRoomByUserIds(qint64 userId, qint64 otherUserId) = 0;
    // In the order of selectAllRooms; ids without a room are passed over.
    virtual RoomList selectRoomsByRoomIds(const QVector<qint64> &roomIds) = 0;
    virtual RoomList selectRoomsByUserId(qint64 userId) = 0;
    virtual RoomList selectRoomsByUserIdAndRoomType(qint64 userId, RoomType roomType) = 0;
    virtual QVector<qint64> selectRoomIdsByUserIdAndRoomType(qint64 userId, RoomType roomType) = 0;
    virtual RoomList selectAllRooms() = 0;
    virtual bool havePrivateRoomInCommon(qint64 userId, qint64 otherUserId) = 0;
    virtual bool isUserRelatedToRoom(qint64 userId, qint64 roomId) = 0;
};
