/*
 * Ties one user id and one room id to the settings that hold for that pair. It has no setters, so
 * changing a setting means building a new relation from a changed copy of the properties.
 */
#pragma once

#include <QtGlobal>

#include "persistent_data_entities/user_to_room_relation_properties.h"

// A user's membership in a room with his settings for it. Printed only
// through UserToRoomRelationList.
class UserToRoomRelation {
public:
    UserToRoomRelation() = default;
    UserToRoomRelation(qint64 userId, qint64 roomId, const UserToRoomRelationProperties &properties)
        : m_isNull(false)
        , m_userId(userId)
        , m_roomId(roomId)
        , m_properties(properties)
    {
    }

    bool isNull() const { return m_isNull; }
    qint64 userId() const { return m_userId; }
    qint64 roomId() const { return m_roomId; }
    const UserToRoomRelationProperties &properties() const { return m_properties; }

private:
    // Ids of 0 do not mark a null relation; this flag does.
    bool m_isNull = true;
    qint64 m_userId = 0;
    qint64 m_roomId = 0;
    UserToRoomRelationProperties m_properties;
};
