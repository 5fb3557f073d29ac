#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include "persistent_data_entities/date_time_duration.h"
#include "persistent_data_entities/issue_status.h"
#include "persistent_data_entities/issue_type.h"
#include "persistent_data_entities/text_message_priority.h"
#include "persistent_data_entities/text_message_read_timestamps.h"
#include "persistent_data_entities/text_message_user_reactions.h"

// Everything about a text message that is not a column of its own: priority,
// last edit, read timestamps, issue fields, meeting time, the message replied
// to and the reactions. Stored and sent as one ArgMap blob, every key written:
// 1 priority (Int8), 2 last edit (Int64), 3 read timestamps (ByteArray, raw
// form), 4 issue type (Int8), 5 issue status (Int8), 6 assignees
// (Int64Vector), 7 meeting time (ByteArray, 0 or 16 bytes), 8 replied-to id
// (Int64), 9 reactions (ByteArray).
class TextMessageProperties {
public:
    enum Key : qint16 {
        PriorityKey = 1,
        LastEditedUtcMillisKey = 2,
        TextMessageReadTimestampsKey = 3,
        IssueTypeKey = 4,
        IssueStatusKey = 5,
        IssueAssigneesKey = 6,
        DateTimeDurationKey = 7,
        RepliedToTextMessageIdKey = 8,
        UserReactionsKey = 9,
    };

    // Replies to no message.
    static constexpr qint64 NoRepliedToTextMessageId = -1;

    TextMessageProperties() = default;

    TextMessagePriority priority() const { return m_priority; }
    qint64 lastEditedUtcMillis() const { return m_lastEditedUtcMillis; }
    const TextMessageReadTimestamps &textMessageReadTimestamps() const { return m_textMessageReadTimestamps; }
    TextMessageReadTimestamps &textMessageReadTimestamps() { return m_textMessageReadTimestamps; }
    IssueType issueType() const { return m_issueType; }
    IssueStatus issueStatus() const { return m_issueStatus; }
    const QVector<qint64> &issueAssignees() const { return m_issueAssignees; }
    const DateTimeDuration &dateTimeDuration() const { return m_dateTimeDuration; }
    qint64 repliedToTextMessageId() const { return m_repliedToTextMessageId; }
    const TextMessageUserReactions &userReactions() const { return m_userReactions; }
    TextMessageUserReactions &userReactions() { return m_userReactions; }

    void setPriority(TextMessagePriority value) { m_priority = value; }
    void setLastEditedUtcMillis(qint64 value) { m_lastEditedUtcMillis = value; }
    void setTextMessageReadTimestamps(const TextMessageReadTimestamps &value) { m_textMessageReadTimestamps = value; }
    void setIssueType(IssueType value) { m_issueType = value; }
    void setIssueStatus(IssueStatus value) { m_issueStatus = value; }
    void setIssueAssignees(const QVector<qint64> &value) { m_issueAssignees = value; }
    void setDateTimeDuration(const DateTimeDuration &value) { m_dateTimeDuration = value; }
    void setRepliedToTextMessageId(qint64 value) { m_repliedToTextMessageId = value; }
    void setUserReactions(const TextMessageUserReactions &value) { m_userReactions = value; }

    bool operator==(const TextMessageProperties &other) const;
    bool operator!=(const TextMessageProperties &other) const { return !(*this == other); }

    QByteArray toByteArray() const;
    // Bytes that are not an ArgMap give the defaults without a log line. A
    // missing enumeration key goes through fromInt(-1), which logs and gives
    // the fallback.
    static TextMessageProperties fromByteArray(const QByteArray &bytes);
    // Only key 3, for callers that need the read state of many messages.
    static TextMessageReadTimestamps readTimestampsFromByteArray(const QByteArray &bytes);

    // The reactions are not part of the text.
    QString toString() const;

private:
    TextMessagePriority m_priority = TextMessagePriority::Normal;
    qint64 m_lastEditedUtcMillis = 0;
    TextMessageReadTimestamps m_textMessageReadTimestamps;
    IssueType m_issueType = IssueType::Task;
    IssueStatus m_issueStatus = IssueStatus::Backlog;
    QVector<qint64> m_issueAssignees;
    DateTimeDuration m_dateTimeDuration;
    qint64 m_repliedToTextMessageId = NoRepliedToTextMessageId;
    TextMessageUserReactions m_userReactions;
};
