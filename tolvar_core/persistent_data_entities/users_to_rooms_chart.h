#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include "persistent_data_entities/user_to_room_relation_map.h"

// For one target user: the users and rooms assembled for that user with their
// last-change times, and the relations among them. A client that sends the
// current checksum gets the null chart back instead of the full one.
class UsersToRoomsChart {
public:
    UsersToRoomsChart() = default;
    UsersToRoomsChart(qint64 targetUserId, const QMap<qint64, qint64> &userIdToLastModifiedPairs,
                      const QMap<qint64, qint64> &roomIdToLastModifiedPairs,
                      const UserToRoomRelationMap &userToRoomRelations);

    bool isNull() const { return m_isNull; }
    qint64 targetUserId() const { return m_targetUserId; }
    const QMap<qint64, qint64> &userIdToLastModifiedPairs() const { return m_userIdToLastModifiedPairs; }
    const QMap<qint64, qint64> &roomIdToLastModifiedPairs() const { return m_roomIdToLastModifiedPairs; }
    const UserToRoomRelationMap &userToRoomRelations() const { return m_userToRoomRelations; }

    // SHA-1 over the null flag, the target, both maps and the relations with
    // their property blobs, numbers little-endian; the null chart has one too.
    QByteArray checksum() const;

    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_targetUserId = 0;
    QMap<qint64, qint64> m_userIdToLastModifiedPairs;
    QMap<qint64, qint64> m_roomIdToLastModifiedPairs;
    UserToRoomRelationMap m_userToRoomRelations;
};
