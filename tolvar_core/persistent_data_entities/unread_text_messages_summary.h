#pragma once

#include <QByteArray>
#include <QMap>
#include <QtGlobal>

#include "persistent_data_entities/flat_set.h"

// For one user, per room the ids of the room's messages he has not read.
//
// Byte form: zero bytes for the null summary, otherwise one ArgList: Int64
// user id, then per room in ascending order an Int64 room id and an
// Int64Vector of its unread ids.
class UnreadTextMessagesSummary {
public:
    using RoomIdToUnreadTextMessageIds = QMap<qint64, FlatSet<qint64>>;

    UnreadTextMessagesSummary() = default;
    UnreadTextMessagesSummary(qint64 userId, const RoomIdToUnreadTextMessageIds &roomIdToUnreadTextMessageIds);

    bool isNull() const { return m_isNull; }
    qint64 userId() const { return m_userId; }
    const RoomIdToUnreadTextMessageIds &roomIdToUnreadTextMessageIds() const { return m_roomIdToUnreadTextMessageIds; }

    // The number of unread messages over all rooms.
    int unreadTextMessageCount() const;

    QByteArray toByteArray() const;
    // Damaged bytes log the reader's error once and give the null summary.
    static UnreadTextMessagesSummary fromByteArray(const QByteArray &bytes);

    bool operator==(const UnreadTextMessagesSummary &other) const
    {
        return m_isNull == other.m_isNull && m_userId == other.m_userId
               && m_roomIdToUnreadTextMessageIds == other.m_roomIdToUnreadTextMessageIds;
    }
    bool operator!=(const UnreadTextMessagesSummary &other) const { return !(*this == other); }

private:
    bool m_isNull = true;
    qint64 m_userId = 0;
    RoomIdToUnreadTextMessageIds m_roomIdToUnreadTextMessageIds;
};
