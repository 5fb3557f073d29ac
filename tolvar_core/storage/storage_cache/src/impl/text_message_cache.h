#pragma once

#include "persistent_data_entities/text_message.h"
#include "storage/storage_cache/src/impl/discussion_chart_cache.h"
#include "storage/storage_cache/src/impl/entity_id_to_last_modified_cache.h"
#include "storage/storage_cache/src/impl/summary_checksum_cache.h"
#include "storage/storage_cache/src/impl/text_message_hash.h"
#include "storage/storage_cache/src/impl/unread_text_messages_summary_cache.h"
#include "storage/text_message_dao.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

namespace storage_cache_impl {

class StorageCacheImpl;

// Per room the ascending ids of the users who wrote in it.
class UserIdsByRoomIdCache {
public:
    explicit UserIdsByRoomIdCache(TextMessageDao *textMessageDao);

    QVector<qint64> userIds(qint64 roomId);

    void onInserted(const TextMessage &textMessage);
    void onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage);
    // The room is read again when next asked: whether the author wrote
    // other messages there is the database's to say.
    void onDeleted(const TextMessage &textMessage);
    void clear();
    // Loaded rooms.
    int size() const;

private:
    QVector<qint64> &loaded(qint64 roomId);

    TextMessageDao *m_textMessageDao;
    QHash<qint64, QVector<qint64>> m_userIdsByRoomId;
};

// In front of the text message DAO: messages by id, the per-room id maps,
// the unread summaries, the summary checksums, the authors per room and the
// two charts. Single writes are checked against the database and then bring
// every member up to date; bulk deletes drop everything first.
class TextMessageCache : public TextMessageDao {
public:
    TextMessageCache(TextMessageDao *textMessageDao, StorageCacheImpl *storageCache);
    ~TextMessageCache() override;

    qint64 nextTextMessageId() override;
    // The guarded writes: an id already stored (insert) or not stored
    // (update, delete), or a row that does not read back as written, is
    // logged at critical level and thrown as a StorageException.
    void insertTextMessage(const TextMessage &textMessage) override;
    void updateTextMessage(const TextMessage &textMessage) override;
    void deleteTextMessageByTextMessageId(qint64 textMessageId) override;
    void deleteTextMessagesByUserId(qint64 userId) override;
    void deleteTextMessagesByRoomId(qint64 roomId) override;
    void deleteTextMessagesByRoomIdAndTextMessageIdRange(qint64 roomId, const EntityIdRange &range) override;
    TextMessage findTextMessageByTextMessageId(qint64 textMessageId) override;
    TextMessage lastTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    TextMessage lastTopLevelTextMessageInRoom(qint64 roomId) override;
    TextMessageList selectTextMessagesByRoomIdsAndTextMessageType(const QVector<qint64> &roomIds,
                                                                  TextMessageType textMessageType) override;
    IssueChart issueChart(const IssueFilter &issueFilter) override;
    QVector<qint64> selectAllTextMessageIds() override;
    QVector<qint64> selectTextMessageIdsByUserId(qint64 userId) override;
    QVector<qint64> selectTextMessageIdsByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    TextMessageList selectTextMessagesByTextMessageIds(const QVector<qint64> &textMessageIds) override;
    EntityIdToLastModifiedMap textMessageIdToLastModifiedMap(qint64 roomId) override;
    EntityIdToLastModifiedMap textMessageIdToLastModifiedMap(qint64 roomId, const EntityIdRange &range) override;
    QByteArray textMessageSummaryChecksumByRoomId(qint64 roomId, int pageSize) override;
    TextMessageList selectLatestTextMessagesInRoom(qint64 roomId, qint64 textMessageId, int limit) override;
    UnreadTextMessagesSummary unreadTextMessagesSummaryByUserId(qint64 userId) override;
    void setTextMessageReadTimestampsByTextMessageIds(const QVector<qint64> &textMessageIds, qint64 userId,
                                                      qint64 readUtcMillis) override;
    QVector<qint64> setReadTimestampsForUnreadTextMessagesInRoom(qint64 roomId, qint64 userId,
                                                                 qint64 readUtcMillis) override;
    QVector<qint64> selectUserIdsWhoCreatedTextMessagesInRoom(qint64 roomId) override;
    DiscussionChart discussionChartByRoomId(qint64 roomId) override;
    qint64 textMessageCount() override;
    EntityIdRange topLevelTextMessageIdRangeByRoomIdAndCreatedTimeRange(qint64 roomId,
                                                                        const TimeRange &timeRange) override;

    // For the membership upkeep of the relation cache.
    UnreadTextMessagesSummaryCache *unreadTextMessagesSummaryCache() { return &m_unreadTextMessagesSummaryCache; }

    void clear();
    QString toString() const;
    // The snapshot payload: unread summaries, discussion charts, checksums.
    QByteArray toByteArray() const;
    bool fromByteArray(const QByteArray &bytes);

private:
    void onInserted(const TextMessage &textMessage);
    void onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage);
    void onDeleted(const TextMessage &textMessage);

    TextMessageDao *m_textMessageDao;
    TextMessageHash m_textMessageHash;
    EntityIdToLastModifiedCache<TextMessage> m_textMessageIdToLastModifiedCache;
    UnreadTextMessagesSummaryCache m_unreadTextMessagesSummaryCache;
    // Reads its maps through this cache, so from the member above.
    SummaryChecksumCache<TextMessage> m_textMessageSummaryChecksumCache;
    UserIdsByRoomIdCache m_userIdsByRoomIdCache;
    DiscussionChartCache m_discussionChartCache;
    IssueChartCache m_issueChartCache;
};

} // namespace storage_cache_impl
