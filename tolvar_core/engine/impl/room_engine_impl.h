#pragma once

#include "engine/engine_event.h"
#include "engine/room_engine.h"

class Engine;
class Storage;

namespace engine_impl {

class RoomEngineImpl : public RoomEngine {
    Q_OBJECT

public:
    // The engine is the parent; neither it nor the storage is owned.
    RoomEngineImpl(Storage *storage, Engine *engine);

    qint64 nextRoomId() override;
    void createRoom(const Room &room, const UserToRoomRelationList &relations) override;
    void createPrivateRoom(qint64 firstUserId, qint64 secondUserId) override;
    void updateRoom(const Room &room) override;
    void deleteRoom(qint64 roomId) override;
    void clearChatHistory(qint64 roomId, const TimeRange &createdTimeRange) override;
    Room findRoomByRoomId(qint64 roomId) override;
    Room findPrivateRoomByUserIds(qint64 userId, qint64 otherUserId) override;
    RoomList selectRoomsByRoomIds(const QVector<qint64> &roomIds) override;
    RoomList selectRoomsByUserId(qint64 userId) override;
    RoomList selectRoomsByUserIdAndRoomType(qint64 userId, RoomType roomType) override;
    QVector<qint64> selectRoomIdsByUserIdAndRoomType(qint64 userId, RoomType roomType) override;
    RoomList selectAllRooms() override;
    bool havePrivateRoomInCommon(qint64 userId, qint64 otherUserId) override;
    bool isUserRelatedToRoom(qint64 userId, qint64 roomId) override;

signals:
    void engineEvent(const EngineEvent &event);

private:
    // The upload tasks, then the download tasks of the attachments, each
    // deletion announced by its engine.
    void deleteAttachmentTasks(const FlatSet<qint64> &attachmentIds);

    Storage *m_storage;
    Engine *m_engine;
};

} // namespace engine_impl
