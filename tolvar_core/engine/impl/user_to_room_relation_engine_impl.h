/*
 * Declares the engine that changes and queries the relations between users and rooms on top of the
 * storage. It holds no relations itself, so its answers follow the storage even when another
 * engine has written there.
 */
#pragma once

#include "engine/engine_event.h"
#include "engine/user_to_room_relation_engine.h"

class Engine;
class Storage;

namespace engine_impl {

class UserToRoomRelationEngineImpl : public UserToRoomRelationEngine {
    Q_OBJECT

public:
    // The engine is the parent; neither it nor the storage is owned.
    UserToRoomRelationEngineImpl(Storage *storage, Engine *engine);

    // A refusal is only logged, never returned; a caller that must know the outcome has to look
    // the pair up.
    void createUserToRoomRelation(const UserToRoomRelation &relation) override;
    void updateUserToRoomRelation(const UserToRoomRelation &relation) override;
    void deleteAllUserToRoomRelationsByUserId(qint64 userId) override;
    void deleteAllUserToRoomRelationsByRoomId(qint64 roomId) override;
    void deleteUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    FlatSet<qint64> roomIdsByUserId(qint64 userId) override;
    FlatSet<qint64> userIdsByRoomId(qint64 roomId) override;
    FlatSet<qint64> userIdsByMutualRooms(qint64 userId) override;
    UserToRoomRelation findUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    UserToRoomRelationList selectUserToRoomRelationsByRoomIds(const QVector<qint64> &roomIds) override;
    UserToRoomRelationList selectUserToRoomRelationsByUserId(qint64 userId) override;
    UserToRoomRelationList selectUserToRoomRelationsByRoomId(qint64 roomId) override;
    FlatSet<qint64> moderatorUserIdsByRoomId(qint64 roomId) override;
    UserToRoomRelationMap selectAllUserToRoomRelations() override;

signals:
    void engineEvent(const EngineEvent &event);

private:
    Storage *m_storage;
    // Deletions for a user ask the engine's registered relation engine for the mutual rooms, so
    // that must be in place before they are called.
    Engine *m_engine;
};

} // namespace engine_impl
