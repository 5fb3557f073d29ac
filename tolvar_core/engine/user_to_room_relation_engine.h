#pragma once

#include <QObject>
#include <QVector>
#include <QtGlobal>

#include "persistent_data_entities/flat_set.h"
#include "persistent_data_entities/user_to_room_relation.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "persistent_data_entities/user_to_room_relation_map.h"

// Memberships of users in rooms, one relation per (user id, room id). A
// refusal is one critical line and no change; nothing reports it.
class UserToRoomRelationEngine : public QObject {
public:
    explicit UserToRoomRelationEngine(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~UserToRoomRelationEngine() override = default;

    // Refused when the pair exists; the user and the room are not looked up.
    virtual void createUserToRoomRelation(const UserToRoomRelation &relation) = 0;
    // Replaces the properties; refused when the pair is missing.
    virtual void updateUserToRoomRelation(const UserToRoomRelation &relation) = 0;
    // One deleted event per relation, in ascending room id, each naming the
    // users who shared a room with him before the first deletion.
    virtual void deleteAllUserToRoomRelationsByUserId(qint64 userId) = 0;
    // One deleted event per relation, in ascending user id, each naming every
    // member the room had before the first deletion.
    virtual void deleteAllUserToRoomRelationsByRoomId(qint64 roomId) = 0;
    virtual void deleteUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) = 0;
    virtual FlatSet<qint64> roomIdsByUserId(qint64 userId) = 0;
    virtual FlatSet<qint64> userIdsByRoomId(qint64 roomId) = 0;
    // The users who share a room with him, himself included when he is in
    // any room; empty when he is in none.
    virtual FlatSet<qint64> userIdsByMutualRooms(qint64 userId) = 0;
    virtual UserToRoomRelation findUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) = 0;
    virtual UserToRoomRelationList selectUserToRoomRelationsByRoomIds(const QVector<qint64> &roomIds) = 0;
    virtual UserToRoomRelationList selectUserToRoomRelationsByUserId(qint64 userId) = 0;
    virtual UserToRoomRelationList selectUserToRoomRelationsByRoomId(qint64 roomId) = 0;
    virtual FlatSet<qint64> moderatorUserIdsByRoomId(qint64 roomId) = 0;
    virtual UserToRoomRelationMap selectAllUserToRoomRelations() = 0;
};
