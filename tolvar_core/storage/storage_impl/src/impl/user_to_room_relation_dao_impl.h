/*
 * Declares the SQLite-backed access to room memberships: callers work through the
 * UserToRoomRelationDao interface, while the storage creates the object and prepares its table.
 */
#pragma once

#include "storage/user_to_room_relation_dao.h"

class QSqlQuery;

namespace storage_impl {

class DaoImplNeeds;

// Builds a UserToRoomRelation from the current row of a "SELECT * FROM USER_TO_ROOM_RELATION" statement.
UserToRoomRelation readUserToRoomRelation(const QSqlQuery &query);

// Room memberships in table USER_TO_ROOM_RELATION.
class UserToRoomRelationDaoImpl : public UserToRoomRelationDao {
public:
    explicit UserToRoomRelationDaoImpl(DaoImplNeeds *daoImplNeeds);

    // Not part of the overridden interface: StorageImpl calls it once the connection is open,
    // before the table is used.
    void init();

    void insertUserToRoomRelation(const UserToRoomRelation &relation) override;
    void updateUserToRoomRelation(const UserToRoomRelation &relation) override;
    void deleteAllUserToRoomRelationsByUserId(qint64 userId) override;
    void deleteAllUserToRoomRelationsByRoomId(qint64 roomId) override;
    void deleteUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    UserToRoomRelationList selectUserToRoomRelationsByUserId(qint64 userId) override;
    UserToRoomRelationList selectUserToRoomRelationsByRoomId(qint64 roomId) override;
    UserToRoomRelationList selectUserToRoomRelationsByRoomIds(const QVector<qint64> &roomIds) override;
    UserToRoomRelationMap selectAllUserToRoomRelations() override;
    // The pair of ids picks one membership; the select methods return all those of a user or of
    // one or more rooms.
    UserToRoomRelation findUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    FlatSet<qint64> userIdsByMutualRooms(qint64 userId) override;

private:
    // Not owned: the storage creates it, shares it among its DAOs and deletes it.
    DaoImplNeeds *m_daoImplNeeds;
};

} // namespace storage_impl
