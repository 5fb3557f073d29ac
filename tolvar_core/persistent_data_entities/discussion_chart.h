#pragma once

#include <QByteArray>
#include <QMap>
#include <QtGlobal>

#include "persistent_data_entities/flat_set.h"

class TextMessage;

// The shape of one room's messages: which are top-level, which belong to the
// discussion of each top-level message, and when each was created. The
// storage cache keeps one per room and updates it message by message.
class DiscussionChart {
public:
    using DiscussionTextMessageIds = QMap<qint64, FlatSet<qint64>>;
    using TextMessageCreatedUtcMillis = QMap<qint64, qint64>;

    DiscussionChart() = default;
    DiscussionChart(qint64 roomId, const FlatSet<qint64> &topLevelTextMessageIds,
                    const DiscussionTextMessageIds &discussionTextMessageIds,
                    const TextMessageCreatedUtcMillis &textMessageCreatedUtcMillis);

    bool isNull() const { return m_isNull; }
    qint64 roomId() const { return m_roomId; }
    const FlatSet<qint64> &topLevelTextMessageIds() const { return m_topLevelTextMessageIds; }
    const DiscussionTextMessageIds &discussionTextMessageIds() const { return m_discussionTextMessageIds; }
    const TextMessageCreatedUtcMillis &textMessageCreatedUtcMillis() const { return m_textMessageCreatedUtcMillis; }

    // Empty when the id has no discussion.
    FlatSet<qint64> textMessageIdsInDiscussion(qint64 topLevelTextMessageId) const;
    bool hasDiscussion(qint64 topLevelTextMessageId) const;

    // Only the storage cache calls these two; it applies an update of a
    // message as a delete of its old form followed by an insert of its new one.
    void onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(const TextMessage &textMessage);
    // Deleting a top-level message leaves its discussion's entry alone: the
    // engine deletes the discussion's messages first, and the entry goes with
    // the last of them.
    void onTextMessageDeleted_usedByDiscussionChartCacheOnly(const TextMessage &textMessage);

    QByteArray toByteArray() const;
    static DiscussionChart fromByteArray(const QByteArray &bytes);

    bool operator==(const DiscussionChart &other) const
    {
        return m_isNull == other.m_isNull && m_roomId == other.m_roomId
               && m_topLevelTextMessageIds == other.m_topLevelTextMessageIds
               && m_discussionTextMessageIds == other.m_discussionTextMessageIds
               && m_textMessageCreatedUtcMillis == other.m_textMessageCreatedUtcMillis;
    }
    bool operator!=(const DiscussionChart &other) const { return !(*this == other); }

private:
    // Logs and refuses a change of a null chart or by a message of another room.
    bool canApply(const TextMessage &textMessage) const;

    bool m_isNull = true;
    qint64 m_roomId = 0;
    FlatSet<qint64> m_topLevelTextMessageIds;
    DiscussionTextMessageIds m_discussionTextMessageIds;
    TextMessageCreatedUtcMillis m_textMessageCreatedUtcMillis;
};
