/*
 * Records which user is in which room, one row per membership with its serialized properties. Rows
 * are addressed by the pair of user id and room id, or by one of the two for whole groups. Full
 * rows pass through readUserToRoomRelation into a list, a map or a single relation, while the
 * mutual-rooms query joins the table with itself and yields bare user ids. Statements go through
 * the shared DaoImplNeeds and need the table that init creates.
 */
#include "storage/storage_impl/src/impl/user_to_room_relation_dao_impl.h"

#include "persistent_data_entities/user_to_room_relation.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "persistent_data_entities/user_to_room_relation_map.h"
#include "storage/storage_impl/src/impl/create_table_statements.h"
#include "storage/storage_impl/src/impl/dao_impl_needs.h"

// Reads by number from SELECT *: 0 is the user id, 1 the room id, 2 the properties. Both ids are
// plain qint64 values, so swapping the two columns in the table would swap them here with no
// complaint from the compiler.
UserToRoomRelation storage_impl::readUserToRoomRelation(const QSqlQuery &query)
{
    return UserToRoomRelation(query.value(0).toLongLong(), query.value(1).toLongLong(),
                              UserToRoomRelationProperties::fromByteArray(query.value(2).toByteArray()));
}

storage_impl::UserToRoomRelationDaoImpl::UserToRoomRelationDaoImpl(DaoImplNeeds *daoImplNeeds)
    : m_daoImplNeeds(daoImplNeeds)
{
}

void storage_impl::UserToRoomRelationDaoImpl::init()
{
    m_daoImplNeeds->execSqlQuery(QString::fromLatin1(CreateUserToRoomRelationTable));
    // Both columns are indexed because the statements below search by either one alone as well as
    // by the pair.
    m_daoImplNeeds->createIndexesIfNotExists(QStringLiteral("USER_TO_ROOM_RELATION"),
                                             {QStringLiteral("USER_ID"), QStringLiteral("ROOM_ID")});
}

void storage_impl::UserToRoomRelationDaoImpl::insertUserToRoomRelation(const UserToRoomRelation &relation)
{
    m_daoImplNeeds->run("INSERT INTO USER_TO_ROOM_RELATION (USER_ID, ROOM_ID, PROPERTIES) VALUES (?, ?, ?)",
                        STORAGE_IMPL_SITE, relation.userId(), relation.roomId(), relation.properties().toByteArray());
}

// Only the properties can change, since the two ids say which row is meant. Moving a user to
// another room takes a delete and an insert.
void storage_impl::UserToRoomRelationDaoImpl::updateUserToRoomRelation(const UserToRoomRelation &relation)
{
    m_daoImplNeeds->run("UPDATE USER_TO_ROOM_RELATION SET PROPERTIES = ? WHERE USER_ID = ? AND ROOM_ID = ?",
                        STORAGE_IMPL_SITE, relation.properties().toByteArray(), relation.userId(), relation.roomId());
}

// Takes the user out of every room; the rooms' other memberships stay. The variant by room id
// below does the reverse and empties one room.
void storage_impl::UserToRoomRelationDaoImpl::deleteAllUserToRoomRelationsByUserId(qint64 userId)
{
    m_daoImplNeeds->run("DELETE FROM USER_TO_ROOM_RELATION WHERE USER_ID = ?", STORAGE_IMPL_SITE, userId);
}

void storage_impl::UserToRoomRelationDaoImpl::deleteAllUserToRoomRelationsByRoomId(qint64 roomId)
{
    m_daoImplNeeds->run("DELETE FROM USER_TO_ROOM_RELATION WHERE ROOM_ID = ?", STORAGE_IMPL_SITE, roomId);
}

void storage_impl::UserToRoomRelationDaoImpl::deleteUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    m_daoImplNeeds->run("DELETE FROM USER_TO_ROOM_RELATION WHERE USER_ID = ? AND ROOM_ID = ?", STORAGE_IMPL_SITE,
                        userId, roomId);
}

UserToRoomRelationList storage_impl::UserToRoomRelationDaoImpl::selectUserToRoomRelationsByUserId(qint64 userId)
{
    return m_daoImplNeeds->readAll<UserToRoomRelationList>(
        "SELECT * FROM USER_TO_ROOM_RELATION WHERE USER_ID = ? ORDER BY ROOM_ID ASC", STORAGE_IMPL_SITE,
        readUserToRoomRelation, userId);
}

UserToRoomRelationList storage_impl::UserToRoomRelationDaoImpl::selectUserToRoomRelationsByRoomId(qint64 roomId)
{
    return m_daoImplNeeds->readAll<UserToRoomRelationList>(
        "SELECT * FROM USER_TO_ROOM_RELATION WHERE ROOM_ID = ? ORDER BY USER_ID ASC", STORAGE_IMPL_SITE,
        readUserToRoomRelation, roomId);
}

UserToRoomRelationList
storage_impl::UserToRoomRelationDaoImpl::selectUserToRoomRelationsByRoomIds(const QVector<qint64> &roomIds)
{
    // Chunks are cut by room id, so their concatenation is merged back into
    // the statement's order.
    const std::function<bool(const UserToRoomRelation &, const UserToRoomRelation &)> byUserThenRoom =
        [](const UserToRoomRelation &a, const UserToRoomRelation &b) {
            // Has to agree with the ORDER BY of the statement below; change both together. If one
            // chunk holds rooms 1 and 2 and the next room 3, the rows (user 5, room 1), (9, 2) and
            // (5, 3) come concatenated in that order and are merged into (5, 1), (5, 3), (9, 2).
            return a.userId() != b.userId() ? a.userId() < b.userId() : a.roomId() < b.roomId();
        };
    const QVector<UserToRoomRelation> relations = m_daoImplNeeds->inListRead<UserToRoomRelation>(
        "SELECT * FROM USER_TO_ROOM_RELATION WHERE ROOM_ID IN (", roomIds, ") ORDER BY USER_ID ASC, ROOM_ID ASC",
        readUserToRoomRelation, STORAGE_IMPL_SITE, byUserThenRoom);
    return UserToRoomRelationList(relations.toList());
}

// Loads the whole table, putting each row into the map as it is read, with no list of all rows in
// between. The statement has no ORDER BY, so nothing may depend on the order of insertion.
UserToRoomRelationMap storage_impl::UserToRoomRelationDaoImpl::selectAllUserToRoomRelations()
{
    UserToRoomRelationMap relations;
    DaoImplNeeds::forEachRow(m_daoImplNeeds->bound("SELECT * FROM USER_TO_ROOM_RELATION"), STORAGE_IMPL_SITE,
                             [&](const QSqlQuery &query) { relations.insert(readUserToRoomRelation(query)); });
    return relations;
}

UserToRoomRelation storage_impl::UserToRoomRelationDaoImpl::findUserToRoomRelationByUserIdAndRoomId(qint64 userId,
                                                                                                    qint64 roomId)
{
    return m_daoImplNeeds->readOne<UserToRoomRelation>(
        "SELECT * FROM USER_TO_ROOM_RELATION WHERE USER_ID = ? AND ROOM_ID = ?", STORAGE_IMPL_SITE,
        readUserToRoomRelation, userId, roomId);
}

// The user himself is among them exactly when he is in a room: one in none
// shares a room with nobody, himself included.
FlatSet<qint64> storage_impl::UserToRoomRelationDaoImpl::userIdsByMutualRooms(qint64 userId)
{
    // t2 picks the rooms of the given user, t1 everyone in those rooms. If user 1 is in rooms 10
    // and 20, user 2 in both and user 3 in 20, the join gives 1 and 2 for room 10 and 1, 2 and 3
    // for room 20; DISTINCT reduces that to 1, 2, 3.
    return FlatSet<qint64>(m_daoImplNeeds->readAll<QVector<qint64>>(
        "SELECT DISTINCT t1.USER_ID AS uid FROM USER_TO_ROOM_RELATION AS t1 INNER JOIN USER_TO_ROOM_RELATION AS t2 "
        "ON t1.ROOM_ID = t2.ROOM_ID WHERE t2.USER_ID = ? ORDER BY uid ASC",
        STORAGE_IMPL_SITE, readInt64, userId));
}
