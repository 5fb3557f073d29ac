/*
 * Keeps relations in one sorted map and derives the other views from it on request. Both forms of
 * insert end in the single-relation one, which takes the key from the relation itself and so keeps
 * key and ids equal.
 */
#include "persistent_data_entities/user_to_room_relation_map.h"

UserToRoomRelationMap::UserToRoomRelationMap(const UserToRoomRelationList &relations)
{
    insert(relations);
}

bool UserToRoomRelationMap::contains(qint64 userId, qint64 roomId) const
{
    return m_relations.contains(Key(userId, roomId));
}

void UserToRoomRelationMap::insert(const UserToRoomRelation &relation)
{
    m_relations.insert(Key(relation.userId(), relation.roomId()), relation);
}

void UserToRoomRelationMap::insert(const UserToRoomRelationList &relations)
{
    for (const UserToRoomRelation &relation : relations)
        insert(relation);
}

UserToRoomRelation UserToRoomRelationMap::value(qint64 userId, qint64 roomId) const
{
    return m_relations.value(Key(userId, roomId));
}

UserToRoomRelationList UserToRoomRelationMap::values() const
{
    return UserToRoomRelationList(m_relations.values());
}

QMap<qint64, QVector<qint64>> UserToRoomRelationMap::userIdsByRoomId() const
{
    // The map runs by user id first, so appending leaves each member list sorted. Keys (1,7),
    // (1,8), (2,7) give 7 -> 1, 2 and 8 -> 1.
    QMap<qint64, QVector<qint64>> result;
    for (const UserToRoomRelation &relation : m_relations)
        result[relation.roomId()].append(relation.userId());
    return result;
}
