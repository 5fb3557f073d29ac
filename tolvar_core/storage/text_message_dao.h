#pragma once

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

class DiscussionChart;
class EntityIdRange;
class EntityIdToLastModifiedMap;
class IssueChart;
class IssueFilter;
class TextMessage;
class TextMessageList;
class TextMessageType;
class TimeRange;
class UnreadTextMessagesSummary;

// Storage interface of text messages (chat messages, issues and meetings).
class TextMessageDao {
public:
    virtual ~TextMessageDao() {}

    virtual qint64 nextTextMessageId() = 0;
    virtual void insertTextMessage(const TextMessage &textMessage) = 0;
    // Every column but the id is overwritten.
    virtual void updateTextMessage(const TextMessage &textMessage) = 0;
    virtual void deleteTextMessageByTextMessageId(qint64 textMessageId) = 0;
    virtual void deleteTextMessagesByUserId(qint64 userId) = 0;
    virtual void deleteTextMessagesByRoomId(qint64 roomId) = 0;
    // Both bounds inclusive; a range whose first id is above its last deletes nothing.
    virtual void deleteTextMessagesByRoomIdAndTextMessageIdRange(qint64 roomId, const EntityIdRange &range) = 0;
    // A null TextMessage when there is none.
    virtual TextMessage findTextMessageByTextMessageId(qint64 textMessageId) = 0;
    // The user's newest message in the room (highest id), or null.
    virtual TextMessage lastTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId) = 0;
    // The room's newest message whose parent id is below 1, or null.
    virtual TextMessage lastTopLevelTextMessageInRoom(qint64 roomId) = 0;
    // In the order the database returns them.
    virtual TextMessageList selectTextMessagesByRoomIdsAndTextMessageType(const QVector<qint64> &roomIds,
                                                                          TextMessageType textMessageType) = 0;
    // Every issue the filter admits, by status (ids ascending), with their
    // rooms, authors and assignees, each ascending and once.
    virtual IssueChart issueChart(const IssueFilter &issueFilter) = 0;
    // Ascending.
    virtual QVector<qint64> selectAllTextMessageIds() = 0;
    virtual QVector<qint64> selectTextMessageIdsByUserId(qint64 userId) = 0;
    virtual QVector<qint64> selectTextMessageIdsByUserIdAndRoomId(qint64 userId, qint64 roomId) = 0;
    // Ids without a row are skipped.
    virtual TextMessageList selectTextMessagesByTextMessageIds(const QVector<qint64> &textMessageIds) = 0;
    // Every message of the room.
    virtual EntityIdToLastModifiedMap textMessageIdToLastModifiedMap(qint64 roomId) = 0;
    // Limited to ids from the range's first to its last, both inclusive; the
    // null flag is not consulted.
    virtual EntityIdToLastModifiedMap textMessageIdToLastModifiedMap(qint64 roomId, const EntityIdRange &range) = 0;
    // SHA-1 over the page digests of the room's id-to-last-modified map.
    virtual QByteArray textMessageSummaryChecksumByRoomId(qint64 roomId, int pageSize) = 0;
    // At most `limit` (negative: all) of the room's newest messages above the
    // given id, ascending by id.
    virtual TextMessageList selectLatestTextMessagesInRoom(qint64 roomId, qint64 textMessageId, int limit) = 0;
    // Per room of the user the ids of the messages he has not read.
    virtual UnreadTextMessagesSummary unreadTextMessagesSummaryByUserId(qint64 userId) = 0;
    // Records the read time of the user on each message; the last-modified
    // time stays.
    virtual void setTextMessageReadTimestampsByTextMessageIds(const QVector<qint64> &textMessageIds, qint64 userId,
                                                              qint64 readUtcMillis) = 0;
    // Marks the user's unread messages of the room read; returns their ids,
    // ascending.
    virtual QVector<qint64> setReadTimestampsForUnreadTextMessagesInRoom(qint64 roomId, qint64 userId,
                                                                         qint64 readUtcMillis) = 0;
    // Distinct author ids, ascending.
    virtual QVector<qint64> selectUserIdsWhoCreatedTextMessagesInRoom(qint64 roomId) = 0;
    // The room's top-level messages, the replies under each parent (whether
    // or not the parent is in the room) and every message's creation time;
    // never null.
    virtual DiscussionChart discussionChartByRoomId(qint64 roomId) = 0;
    virtual qint64 textMessageCount() = 0;
    // From the lowest id of the room's top-level messages created at or after
    // the start to the highest id of those created before the end; null when
    // either is missing.
    virtual EntityIdRange topLevelTextMessageIdRangeByRoomIdAndCreatedTimeRange(qint64 roomId,
                                                                                const TimeRange &timeRange) = 0;
};
