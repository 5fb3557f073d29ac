/*
 * Builds, compares, updates and prints one message. Only the long constructor clears the null
 * flag, so a default-constructed message stays null even after its setters are used. Equality
 * covers the whole content, while hasSameKeys() looks just at the ids that place a message.
 */
#include "persistent_data_entities/text_message.h"

#include "vudov_core/to_string_builder.h"

#include <QDateTime>

TextMessage::TextMessage(qint64 textMessageId, qint64 userId, qint64 roomId, qint64 parentTextMessageId,
                         TextMessageType textMessageType, TextMarkupType textMarkupType, const QString &text,
                         const TextMessageProperties &properties, qint64 createdUtcMillis, qint64 lastModifiedUtcMillis)
    : m_isNull(false)
    , m_textMessageId(textMessageId)
    , m_userId(userId)
    , m_roomId(roomId)
    , m_parentTextMessageId(parentTextMessageId)
    , m_textMessageType(textMessageType)
    , m_textMarkupType(textMarkupType)
    , m_text(text)
    , m_properties(properties)
    , m_createdUtcMillis(createdUtcMillis)
    , m_lastModifiedUtcMillis(lastModifiedUtcMillis)
{
}

// operator== is the negation of this, so a new field has to be added here for both to notice it.
bool TextMessage::operator!=(const TextMessage &other) const
{
    return m_isNull != other.m_isNull || m_textMessageId != other.m_textMessageId || m_userId != other.m_userId
           || m_roomId != other.m_roomId || m_parentTextMessageId != other.m_parentTextMessageId
           || m_textMessageType != other.m_textMessageType || m_textMarkupType != other.m_textMarkupType
           || m_text != other.m_text || m_properties != other.m_properties
           || m_createdUtcMillis != other.m_createdUtcMillis
           || m_lastModifiedUtcMillis != other.m_lastModifiedUtcMillis;
}

// The null flag is not compared: two default messages, with all four ids 0, have the same keys.
bool TextMessage::hasSameKeys(const TextMessage &other) const
{
    return m_textMessageId == other.m_textMessageId && m_userId == other.m_userId && m_roomId == other.m_roomId
           && m_parentTextMessageId == other.m_parentTextMessageId;
}

void TextMessage::markModifiedBy(qint64 userId)
{
    // Read once and used twice, so the read time of userId equals the modification time; two clock
    // calls could differ.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_lastModifiedUtcMillis = now;
    // Must be a reference, as a copy would leave the message's own timestamps unchanged. Clearing
    // has to come before the insert, or the new entry would be lost as well.
    TextMessageReadTimestamps &readTimestamps = m_properties.textMessageReadTimestamps();
    readTimestamps.clear();
    readTimestamps.insert(userId, now);
}

QString TextMessage::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addInt64(QStringLiteral("m_textMessageId"), m_textMessageId);
    builder.addInt64(QStringLiteral("m_userId"), m_userId);
    builder.addInt64(QStringLiteral("m_roomId"), m_roomId);
    builder.addInt64(QStringLiteral("m_parentTextMessageId"), m_parentTextMessageId);
    builder.addString(QStringLiteral("m_textMessageType.name()"), m_textMessageType.name());
    builder.addString(QStringLiteral("m_textMarkupType.name()"), m_textMarkupType.name());
    builder.addString(QStringLiteral("m_text"), m_text);
    builder.addString(QStringLiteral("m_properties.toString()"), m_properties.toString());
    builder.addInt64(QStringLiteral("m_createdUtcMillis"), m_createdUtcMillis);
    builder.addInt64(QStringLiteral("m_lastModifiedUtcMillis"), m_lastModifiedUtcMillis);
    return builder.toString();
}
