#pragma once

#include <QVector>
#include <QtGlobal>

#include "persistent_data_entities/flat_set.h"

class UserToRoomRelation;
class UserToRoomRelationList;
class UserToRoomRelationMap;

// Storage interface of room memberships, keyed by (user id, room id).
class UserToRoomRelationDao {
public:
    virtual ~UserToRoomRelationDao() {}

    virtual void insertUserToRoomRelation(const UserToRoomRelation &relation) = 0;
    // Writes the properties only; a missing pair is no error.
    virtual void updateUserToRoomRelation(const UserToRoomRelation &relation) = 0;
    virtual void deleteAllUserToRoomRelationsByUserId(qint64 userId) = 0;
    virtual void deleteAllUserToRoomRelationsByRoomId(qint64 roomId) = 0;
    virtual void deleteUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) = 0;
    // Ascending room id.
    virtual UserToRoomRelationList selectUserToRoomRelationsByUserId(qint64 userId) = 0;
    // Ascending user id.
    virtual UserToRoomRelationList selectUserToRoomRelationsByRoomId(qint64 roomId) = 0;
    // By user id, then room id; each relation once.
    virtual UserToRoomRelationList selectUserToRoomRelationsByRoomIds(const QVector<qint64> &roomIds) = 0;
    virtual UserToRoomRelationMap selectAllUserToRoomRelations() = 0;
    // A null relation when the pair is not stored.
    virtual UserToRoomRelation findUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) = 0;
    // Every user who shares a room with the given one, the given user
    // included when he is in any room; empty when he is in none.
    virtual FlatSet<qint64> userIdsByMutualRooms(qint64 userId) = 0;
};
