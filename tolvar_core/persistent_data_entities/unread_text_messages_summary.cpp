/*
 * Holds one user's unread message ids by room, counts them, and converts them to and from bytes.
 * The byte form is the user id followed by pairs of room id and id vector, with no pair count, so
 * decoding runs until the arguments end.
 */
#include "persistent_data_entities/unread_text_messages_summary.h"

#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"

#include <QDebug>

UnreadTextMessagesSummary::UnreadTextMessagesSummary(qint64 userId,
                                                     const RoomIdToUnreadTextMessageIds &roomIdToUnreadTextMessageIds)
    : m_isNull(false)
    , m_userId(userId)
    , m_roomIdToUnreadTextMessageIds(roomIdToUnreadTextMessageIds)
{
}

// Sums the set sizes: rooms with ids {1, 2} and {3} give 3. An id listed under two rooms counts
// twice.
int UnreadTextMessagesSummary::unreadTextMessageCount() const
{
    int count = 0;
    for (const FlatSet<qint64> &ids : m_roomIdToUnreadTextMessageIds)
        count += ids.size();
    return count;
}

QByteArray UnreadTextMessagesSummary::toByteArray() const
{
    if (m_isNull)
        return QByteArray();
    ArgList args;
    args.appendInt64(m_userId);
    for (auto it = m_roomIdToUnreadTextMessageIds.constBegin(); it != m_roomIdToUnreadTextMessageIds.constEnd(); ++it) {
        args.appendInt64(it.key());
        args.appendInt64Vector(it.value().vector());
    }
    return args.toByteArray();
}

UnreadTextMessagesSummary UnreadTextMessagesSummary::fromByteArray(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return UnreadTextMessagesSummary();
    ArgReader reader(bytes);
    const qint64 userId = reader.readInt64();
    RoomIdToUnreadTextMessageIds map;
    // Everything after the user id is taken as pairs, so a further field cannot simply be appended
    // behind them. With no pairs, the result is non-null with an empty map.
    while (reader.hasNext()) {
        const qint64 roomId = reader.readInt64();
        const QVector<qint64> ids = reader.readInt64Vector();
        // Checked before the insert, so a pair that was only partly read never enters the map.
        if (reader.hasError())
            break;
        map.insert(roomId, FlatSet<qint64>(ids));
    }
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return UnreadTextMessagesSummary();
    }
    return UnreadTextMessagesSummary(userId, map);
}
