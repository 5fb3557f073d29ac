#pragma once

#include <QMap>
#include <QPair>
#include <QVector>
#include <QtGlobal>

#include "persistent_data_entities/user_to_room_relation.h"
#include "persistent_data_entities/user_to_room_relation_list.h"

// All memberships keyed by (user id, room id), ordered by user and then room.
// The key is always the relation's own ids: at most one relation per pair.
class UserToRoomRelationMap {
public:
    using Key = QPair<qint64, qint64>;

    UserToRoomRelationMap() = default;
    // Of several relations with one pair, the last in the list stays.
    explicit UserToRoomRelationMap(const UserToRoomRelationList &relations);

    bool contains(qint64 userId, qint64 roomId) const;
    // Replaces a relation stored under the same ids.
    void insert(const UserToRoomRelation &relation);
    void insert(const UserToRoomRelationList &relations);
    // The null relation when the pair is not stored.
    UserToRoomRelation value(qint64 userId, qint64 roomId) const;
    // In key order.
    UserToRoomRelationList values() const;
    // Room id -> its members, ascending; only rooms that have members.
    QMap<qint64, QVector<qint64>> userIdsByRoomId() const;

    int size() const { return m_relations.size(); }
    bool isEmpty() const { return m_relations.isEmpty(); }

private:
    QMap<Key, UserToRoomRelation> m_relations;
};
