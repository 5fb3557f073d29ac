/*
 * Extends a plain list of relations with id extraction and printing. It adds no fields and
 * enforces no uniqueness, so one user and room pair may occur twice.
 */
#pragma once

#include <QList>
#include <QString>

#include "persistent_data_entities/flat_set.h"
#include "persistent_data_entities/user_to_room_relation.h"

// Memberships in the order they were built.
class UserToRoomRelationList : public QList<UserToRoomRelation> {
public:
    UserToRoomRelationList() = default;
    // Not explicit on purpose of use: a plain QList, such as the one QMap::values() returns,
    // converts without a cast.
    UserToRoomRelationList(const QList<UserToRoomRelation> &relations)
        : QList<UserToRoomRelation>(relations)
    {
    }
    UserToRoomRelationList(std::initializer_list<UserToRoomRelation> relations)
        : QList<UserToRoomRelation>(relations)
    {
    }

    // Ascending, each once.
    FlatSet<qint64> roomIds() const;
    FlatSet<qint64> userIds() const;

    // "UserToRoomRelationList[4:9:UserToRoomRelationProperties[...], ...]".
    QString toString() const;
};
