#pragma once

#include <QString>
#include <QtGlobal>

#include "persistent_data_entities/text_markup_type.h"
#include "persistent_data_entities/text_message_properties.h"
#include "persistent_data_entities/text_message_type.h"

// One message written by a user into a room: top-level (parent id 0 or less)
// or in the discussion under the top-level message named by its parent id.
class TextMessage {
public:
    TextMessage() = default;
    TextMessage(qint64 textMessageId, qint64 userId, qint64 roomId, qint64 parentTextMessageId,
                TextMessageType textMessageType, TextMarkupType textMarkupType, const QString &text,
                const TextMessageProperties &properties, qint64 createdUtcMillis, qint64 lastModifiedUtcMillis);

    bool isNull() const { return m_isNull; }
    qint64 textMessageId() const { return m_textMessageId; }
    qint64 userId() const { return m_userId; }
    qint64 roomId() const { return m_roomId; }
    qint64 parentTextMessageId() const { return m_parentTextMessageId; }
    TextMessageType textMessageType() const { return m_textMessageType; }
    TextMarkupType textMarkupType() const { return m_textMarkupType; }
    const QString &text() const { return m_text; }
    const TextMessageProperties &properties() const { return m_properties; }
    // The handlers change priority, issue fields, meeting time and reactions in place.
    TextMessageProperties &properties() { return m_properties; }
    qint64 createdUtcMillis() const { return m_createdUtcMillis; }
    qint64 lastModifiedUtcMillis() const { return m_lastModifiedUtcMillis; }

    // None of the setters touches the last-modified time or the read timestamps.
    void setProperties(const TextMessageProperties &properties) { m_properties = properties; }
    void setLastModifiedUtcMillis(qint64 value) { m_lastModifiedUtcMillis = value; }
    void setText(const QString &text) { m_text = text; }
    void setTextMarkupType(TextMarkupType value) { m_textMarkupType = value; }
    void setTextMessageType(TextMessageType value) { m_textMessageType = value; }

    // Any of the eleven fields differs, the null flag included.
    bool operator!=(const TextMessage &other) const;
    bool operator==(const TextMessage &other) const { return !(*this != other); }

    // Same id, author, room and parent.
    bool hasSameKeys(const TextMessage &other) const;

    bool isInDiscussion() const { return isInDiscussionByParentId(m_parentTextMessageId); }
    static bool isInDiscussionByParentId(qint64 parentTextMessageId) { return parentTextMessageId > 0; }

    // Changed now by userId: the message then counts as read by him alone.
    void markModifiedBy(qint64 userId);

    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_textMessageId = 0;
    qint64 m_userId = 0;
    qint64 m_roomId = 0;
    qint64 m_parentTextMessageId = 0;
    TextMessageType m_textMessageType = TextMessageType::Regular;
    TextMarkupType m_textMarkupType = TextMarkupType::TextPlain;
    QString m_text;
    TextMessageProperties m_properties;
    qint64 m_createdUtcMillis = 0;
    qint64 m_lastModifiedUtcMillis = 0;
};
