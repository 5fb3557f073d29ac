#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include "persistent_data_entities/discussion_chart.h"
#include "persistent_data_entities/entity_id_range.h"
#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "persistent_data_entities/flat_set.h"
#include "persistent_data_entities/issue_chart.h"
#include "persistent_data_entities/issue_filter.h"
#include "persistent_data_entities/text_markup_type.h"
#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/text_message_list.h"
#include "persistent_data_entities/text_message_properties.h"
#include "persistent_data_entities/text_message_type.h"
#include "persistent_data_entities/unread_text_messages_summary.h"

// Chat messages, issues and meetings, with their threads and read state. A
// refusal is one critical line and no change; nothing reports it. The engine
// checks that records exist, not who may write them: request processing
// decides that before the call, as the comments below say.
class TextMessageEngine : public QObject {
public:
    explicit TextMessageEngine(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~TextMessageEngine() override = default;

    virtual qint64 nextTextMessageId() = 0;
    // Stored as given, refused when the id exists or the author or room is
    // missing. The caller owns that the author is the requester (or an
    // administrator's import) and is in the room; the parent is not checked.
    virtual void createTextMessage(const TextMessage &textMessage) = 0;
    // A new message with a fresh id, created and modified now, read by its
    // author alone; the id is returned also when the insert was refused.
    virtual qint64 createTextMessage(qint64 userId, qint64 roomId, qint64 parentTextMessageId,
                                     TextMessageType textMessageType, TextMarkupType textMarkupType,
                                     const QString &text, const TextMessageProperties &properties) = 0;
    // Replaces the whole stored message; the caller sets every field. A new
    // author, room or parent deletes the message with its thread and inserts
    // it again, once the new form passed the create's checks.
    virtual void updateTextMessage(const TextMessage &textMessage) = 0;
    // Each created or updated by its id; one created event (not newly
    // created), then one updated event. The author rule is createTextMessage's.
    virtual void insertOrUpdateTextMessages(const TextMessageList &textMessages) = 0;
    // With its thread's replies and every attachment, each announced.
    virtual void deleteTextMessageByTextMessageId(qint64 textMessageId) = 0;
    // Also the whole threads the user started.
    virtual void deleteTextMessagesByUserId(qint64 userId) = 0;
    virtual void deleteTextMessagesByRoomId(qint64 roomId) = 0;
    virtual void deleteTextMessagesByRoomIdAndTextMessageIdRange(qint64 roomId, const EntityIdRange &range) = 0;
    virtual TextMessage findTextMessageByTextMessageId(qint64 textMessageId) = 0;
    // The room's message just before it in id order, replies included.
    virtual TextMessage findPrecedingTextMessageByTextMessageId(qint64 textMessageId) = 0;
    virtual TextMessage lastTextMessageInRoom(qint64 roomId) = 0;
    virtual TextMessage lastTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId) = 0;
    virtual TextMessage lastTopLevelTextMessageInRoom(qint64 roomId) = 0;
    virtual TextMessage lastTopLevelTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId) = 0;
    // The user's newest reply in the thread, else its top-level message when
    // he wrote it.
    virtual TextMessage lastTextMessageByUserIdInDiscussion(qint64 userId, qint64 topLevelTextMessageId) = 0;
    // Only the messages of rooms the user is in, in the selection's order.
    virtual TextMessageList selectTextMessagesByTextMessageIdsAndUserId(const QVector<qint64> &textMessageIds,
                                                                        qint64 userId) = 0;
    virtual TextMessageList selectTextMessagesByRoomIdsAndTextMessageType(const QVector<qint64> &roomIds,
                                                                          TextMessageType textMessageType) = 0;
    // The caller owns the filter: a non-administrator's names only his rooms.
    virtual IssueChart issueChart(const IssueFilter &issueFilter) = 0;
    // The meetings of the user's rooms, earliest start first.
    virtual QVector<qint64> selectMeetingTextMessageIdsByUserId(qint64 userId) = 0;
    virtual EntityIdToLastModifiedMap textMessageIdToLastModifiedMap(qint64 roomId, const EntityIdRange &range) = 0;
    virtual EntityIdToLastModifiedMap textMessageIdToLastModifiedMap(qint64 roomId) = 0;
    virtual DiscussionChart discussionChartByRoomId(qint64 roomId) = 0;
    // The replies of a top-level message, ascending; empty after a refusal.
    virtual FlatSet<qint64> discussionTextMessageIds(qint64 topLevelTextMessageId) = 0;
    // The replies' distinct authors in the order of their first reply.
    virtual QVector<qint64> discussionUserIds(qint64 topLevelTextMessageId) = 0;
    virtual QByteArray textMessageSummaryChecksumByRoomId(qint64 roomId, int entriesPerPage) = 0;
    // At most limit of the room's newest messages above the id, ascending.
    virtual TextMessageList selectLatestTextMessagesInRoom(qint64 roomId, qint64 textMessageId, int limit) = 0;
    // Read times clamped to [0, now] for the messages of the reader's rooms,
    // each modified now; one updated event.
    virtual void setTextMessagesReadTimestamps(qint64 readerUserId, const QMap<qint64, qint64> &readUtcMillis) = 0;
    virtual UnreadTextMessagesSummary unreadTextMessagesSummaryByUserId(qint64 userId) = 0;
    // The next two mark read now, keep the last-modified times, write local
    // read-timestamps items and announce the reader. The caller owns that the
    // reader is in the messages' rooms.
    virtual void setTextMessageReadTimestampsByTextMessageIds(const QVector<qint64> &textMessageIds,
                                                              qint64 readerUserId) = 0;
    virtual void setReadTimestampsForUnreadTextMessagesInRoom(qint64 roomId, qint64 readerUserId) = 0;
    virtual QVector<qint64> selectUserIdsWhoCreatedTextMessagesInRoom(qint64 roomId) = 0;
    virtual qint64 textMessageCount() = 0;
};
