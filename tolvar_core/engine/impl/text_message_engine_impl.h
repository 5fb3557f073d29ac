#pragma once

#include "engine/engine_event.h"
#include "engine/text_message_engine.h"

class Engine;
class Storage;

namespace engine_impl {

class TextMessageEngineImpl : public TextMessageEngine {
    Q_OBJECT

public:
    // The engine is the parent; neither it nor the storage is owned.
    TextMessageEngineImpl(Storage *storage, Engine *engine);

    qint64 nextTextMessageId() override;
    void createTextMessage(const TextMessage &textMessage) override;
    qint64 createTextMessage(qint64 userId, qint64 roomId, qint64 parentTextMessageId, TextMessageType textMessageType,
                             TextMarkupType textMarkupType, const QString &text,
                             const TextMessageProperties &properties) override;
    void updateTextMessage(const TextMessage &textMessage) override;
    void insertOrUpdateTextMessages(const TextMessageList &textMessages) override;
    void deleteTextMessageByTextMessageId(qint64 textMessageId) override;
    void deleteTextMessagesByUserId(qint64 userId) override;
    void deleteTextMessagesByRoomId(qint64 roomId) override;
    void deleteTextMessagesByRoomIdAndTextMessageIdRange(qint64 roomId, const EntityIdRange &range) override;
    TextMessage findTextMessageByTextMessageId(qint64 textMessageId) override;
    TextMessage findPrecedingTextMessageByTextMessageId(qint64 textMessageId) override;
    TextMessage lastTextMessageInRoom(qint64 roomId) override;
    TextMessage lastTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    TextMessage lastTopLevelTextMessageInRoom(qint64 roomId) override;
    TextMessage lastTopLevelTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    TextMessage lastTextMessageByUserIdInDiscussion(qint64 userId, qint64 topLevelTextMessageId) override;
    TextMessageList selectTextMessagesByTextMessageIdsAndUserId(const QVector<qint64> &textMessageIds,
                                                                qint64 userId) override;
    TextMessageList selectTextMessagesByRoomIdsAndTextMessageType(const QVector<qint64> &roomIds,
                                                                  TextMessageType textMessageType) override;
    IssueChart issueChart(const IssueFilter &issueFilter) override;
    QVector<qint64> selectMeetingTextMessageIdsByUserId(qint64 userId) override;
    EntityIdToLastModifiedMap textMessageIdToLastModifiedMap(qint64 roomId, const EntityIdRange &range) override;
    EntityIdToLastModifiedMap textMessageIdToLastModifiedMap(qint64 roomId) override;
    DiscussionChart discussionChartByRoomId(qint64 roomId) override;
    FlatSet<qint64> discussionTextMessageIds(qint64 topLevelTextMessageId) override;
    QVector<qint64> discussionUserIds(qint64 topLevelTextMessageId) override;
    QByteArray textMessageSummaryChecksumByRoomId(qint64 roomId, int entriesPerPage) override;
    TextMessageList selectLatestTextMessagesInRoom(qint64 roomId, qint64 textMessageId, int limit) override;
    void setTextMessagesReadTimestamps(qint64 readerUserId, const QMap<qint64, qint64> &readUtcMillis) override;
    UnreadTextMessagesSummary unreadTextMessagesSummaryByUserId(qint64 userId) override;
    void setTextMessageReadTimestampsByTextMessageIds(const QVector<qint64> &textMessageIds,
                                                      qint64 readerUserId) override;
    void setReadTimestampsForUnreadTextMessagesInRoom(qint64 roomId, qint64 readerUserId) override;
    QVector<qint64> selectUserIdsWhoCreatedTextMessagesInRoom(qint64 roomId) override;
    qint64 textMessageCount() override;

signals:
    void engineEvent(const EngineEvent &event);

private:
    // The checks every write shares; a refusal is one critical line and
    // false. Insert: a new id, then an existing author and room.
    bool insertTextMessageChecked(const TextMessage &textMessage);
    // Update: a stored message, an existing author and room; with another
    // author, room or parent the stored form goes with its thread and the
    // new one is inserted. *oldTextMessage gets the stored form.
    bool updateTextMessageChecked(const TextMessage &textMessage, TextMessage *oldTextMessage);
    // The insert's checks of the author and the room, without writing.
    bool hasAuthorAndRoom(const TextMessage &textMessage);
    // Each id through the interface's deletion, in vector order.
    void deleteEach(const QVector<qint64> &textMessageIds);
    // The local read-timestamps items of the marked ids, then the event.
    void announceMarkedAsRead(const QVector<qint64> &textMessageIds, qint64 readerUserId, qint64 readUtcMillis);

    Storage *m_storage;
    Engine *m_engine;
};

} // namespace engine_impl
