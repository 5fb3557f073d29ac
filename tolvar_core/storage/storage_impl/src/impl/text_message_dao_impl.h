/*
 * Declares the SQLite-backed message store and the row reader for its table. The methods fall into
 * plain writes, lookups by id, user or room, and queries that condense a room or a user's rooms
 * into maps, checksums and charts. They share no state beyond the DaoImplNeeds pointer, so results
 * are read from the database on each call. A message gets its id from nextTextMessageId before it
 * is inserted.
 */
#pragma once

#include "storage/text_message_dao.h"

class QSqlQuery;

namespace storage_impl {

class DaoImplNeeds;

// Builds a TextMessage from the current row of a "SELECT * FROM TEXT_MESSAGE" statement.
TextMessage readTextMessage(const QSqlQuery &query);

// Text messages in table TEXT_MESSAGE, with the synchronisation queries and
// the read timestamps kept in their properties.
class TextMessageDaoImpl : public TextMessageDao {
public:
    explicit TextMessageDaoImpl(DaoImplNeeds *daoImplNeeds);

    // Creates the table and its indexes; on a new database it must run before any other method.
    void init();

    qint64 nextTextMessageId() override;
    void insertTextMessage(const TextMessage &textMessage) override;
    void updateTextMessage(const TextMessage &textMessage) override;
    void deleteTextMessageByTextMessageId(qint64 textMessageId) override;
    void deleteTextMessagesByUserId(qint64 userId) override;
    void deleteTextMessagesByRoomId(qint64 roomId) override;
    void deleteTextMessagesByRoomIdAndTextMessageIdRange(qint64 roomId, const EntityIdRange &range) override;
    TextMessage findTextMessageByTextMessageId(qint64 textMessageId) override;
    TextMessage lastTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    TextMessage lastTopLevelTextMessageInRoom(qint64 roomId) override;
    // A type other than Issue or Meeting is read as type 0.
    TextMessageList selectTextMessagesByRoomIdsAndTextMessageType(const QVector<qint64> &roomIds,
                                                                  TextMessageType textMessageType) override;
    IssueChart issueChart(const IssueFilter &issueFilter) override;
    QVector<qint64> selectAllTextMessageIds() override;
    QVector<qint64> selectTextMessageIdsByUserId(qint64 userId) override;
    QVector<qint64> selectTextMessageIdsByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    TextMessageList selectTextMessagesByTextMessageIds(const QVector<qint64> &textMessageIds) override;
    EntityIdToLastModifiedMap textMessageIdToLastModifiedMap(qint64 roomId) override;
    // Both ends of the range are included.
    EntityIdToLastModifiedMap textMessageIdToLastModifiedMap(qint64 roomId, const EntityIdRange &range) override;
    QByteArray textMessageSummaryChecksumByRoomId(qint64 roomId, int pageSize) override;
    // The given id is excluded; the result is in ascending order.
    TextMessageList selectLatestTextMessagesInRoom(qint64 roomId, qint64 textMessageId, int limit) override;
    UnreadTextMessagesSummary unreadTextMessagesSummaryByUserId(qint64 userId) override;
    // Leaves the last-modified time of the messages unchanged.
    void setTextMessageReadTimestampsByTextMessageIds(const QVector<qint64> &textMessageIds, qint64 userId,
                                                      qint64 readUtcMillis) override;
    // Returns the ids that were unread until this call.
    QVector<qint64> setReadTimestampsForUnreadTextMessagesInRoom(qint64 roomId, qint64 userId,
                                                                 qint64 readUtcMillis) override;
    QVector<qint64> selectUserIdsWhoCreatedTextMessagesInRoom(qint64 roomId) override;
    DiscussionChart discussionChartByRoomId(qint64 roomId) override;
    qint64 textMessageCount() override;
    EntityIdRange topLevelTextMessageIdRangeByRoomIdAndCreatedTimeRange(qint64 roomId,
                                                                        const TimeRange &timeRange) override;

private:
    // Not owned: this class never deletes it, so it must outlive the object.
    DaoImplNeeds *m_daoImplNeeds;
};

} // namespace storage_impl
