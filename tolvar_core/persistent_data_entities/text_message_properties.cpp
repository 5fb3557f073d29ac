/*
 * Packs the secondary data of a text message into one keyed blob and restores it. Writing puts
 * each field under its Key number, with the timestamps, meeting time and reactions first turned
 * into their own byte forms; reading looks the fields up by the same numbers. A shorter path
 * decodes the read timestamps alone. A new field needs a line in the comparison, in the writer and
 * in the full reader, or it is lost without an error.
 */
#include "persistent_data_entities/text_message_properties.h"

#include "vudov_core/arg_map.h"
#include "vudov_core/to_string_builder.h"

// Assignees are compared as a vector, so their order counts: {5, 7} and {7, 5} make two records
// unequal.
bool TextMessageProperties::operator==(const TextMessageProperties &other) const
{
    return m_priority == other.m_priority && m_lastEditedUtcMillis == other.m_lastEditedUtcMillis
           && m_textMessageReadTimestamps == other.m_textMessageReadTimestamps && m_issueType == other.m_issueType
           && m_issueStatus == other.m_issueStatus && m_issueAssignees == other.m_issueAssignees
           && m_dateTimeDuration == other.m_dateTimeDuration
           && m_repliedToTextMessageId == other.m_repliedToTextMessageId && m_userReactions == other.m_userReactions;
}

QByteArray TextMessageProperties::toByteArray() const
{
    // Values are found again by key, so the order of these calls need not match the order of the
    // reads in fromByteArray.
    ArgMap map;
    map.setInt8(PriorityKey, m_priority.value());
    map.setInt64(LastEditedUtcMillisKey, m_lastEditedUtcMillis);
    map.setByteArray(TextMessageReadTimestampsKey, m_textMessageReadTimestamps.toByteArray());
    map.setInt8(IssueTypeKey, m_issueType.value());
    map.setInt8(IssueStatusKey, m_issueStatus.value());
    map.setInt64Vector(IssueAssigneesKey, m_issueAssignees);
    map.setByteArray(DateTimeDurationKey, m_dateTimeDuration.toByteArray());
    map.setInt64(RepliedToTextMessageIdKey, m_repliedToTextMessageId);
    map.setByteArray(UserReactionsKey, m_userReactions.toByteArray());
    return map.toByteArray();
}

TextMessageProperties TextMessageProperties::fromByteArray(const QByteArray &bytes)
{
    // Starts with the member defaults, which also serve as fallbacks below: with key 1 absent,
    // getInt8 returns 3, and fromInt(3) is Normal, a number inside the table.
    TextMessageProperties result;
    ArgMap map;
    if (!ArgMap::fromByteArray(bytes, &map))
        return result;
    // An absent key keeps the record's default silently (most messages
    // carry no properties at all); only a stored number outside its table
    // is logged.
    result.m_priority = TextMessagePriority::fromInt(map.getInt8(PriorityKey, result.m_priority.value()));
    result.m_lastEditedUtcMillis = map.getInt64(LastEditedUtcMillisKey, 0);
    // An absent key passes empty bytes on, from which the nested decoder reads no record and
    // returns an empty map.
    result.m_textMessageReadTimestamps =
        TextMessageReadTimestamps::fromByteArray(map.getByteArray(TextMessageReadTimestampsKey, QByteArray()));
    result.m_issueType = IssueType::fromInt(map.getInt8(IssueTypeKey, result.m_issueType.value()));
    result.m_issueStatus = IssueStatus::fromInt(map.getInt8(IssueStatusKey, result.m_issueStatus.value()));
    result.m_issueAssignees = map.getInt64Vector(IssueAssigneesKey, QVector<qint64>());
    result.m_dateTimeDuration = DateTimeDuration::fromByteArray(map.getByteArray(DateTimeDurationKey, QByteArray()));
    // The fallback is -1 and not 0, because NoRepliedToTextMessageId is the value that marks a
    // message as no reply.
    result.m_repliedToTextMessageId = map.getInt64(RepliedToTextMessageIdKey, NoRepliedToTextMessageId);
    result.m_userReactions = TextMessageUserReactions::fromByteArray(map.getByteArray(UserReactionsKey, QByteArray()));
    return result;
}

// Uses the same key and fallback as fromByteArray, so both give the same timestamps for the same
// bytes. The blob is still parsed as a map, but the other eight fields are neither looked up nor
// converted.
TextMessageReadTimestamps TextMessageProperties::readTimestampsFromByteArray(const QByteArray &bytes)
{
    ArgMap map;
    if (!ArgMap::fromByteArray(bytes, &map))
        return TextMessageReadTimestamps();
    return TextMessageReadTimestamps::fromByteArray(map.getByteArray(TextMessageReadTimestampsKey, QByteArray()));
}

QString TextMessageProperties::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addString(QStringLiteral("m_priority.name()"), m_priority.name());
    builder.addInt64(QStringLiteral("m_lastEditedUtcMillis"), m_lastEditedUtcMillis);
    builder.addString(QStringLiteral("m_textMessageReadTimestamps.toString()"), m_textMessageReadTimestamps.toString());
    builder.addString(QStringLiteral("m_issueType.name()"), m_issueType.name());
    builder.addString(QStringLiteral("m_issueStatus.name()"), m_issueStatus.name());
    builder.addInt64Vector(QStringLiteral("m_issueAssignees"), m_issueAssignees);
    builder.addString(QStringLiteral("m_dateTimeDuration.toDebugString()"), m_dateTimeDuration.toDebugString());
    builder.addInt64(QStringLiteral("m_repliedToTextMessageId"), m_repliedToTextMessageId);
    return builder.toString();
}
