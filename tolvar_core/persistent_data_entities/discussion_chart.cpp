/*
 * Keeps one room's messages split into top-level ids, reply ids grouped under their parent's id,
 * and creation times, and changes them one message at a time. Both modifiers pass canApply first
 * and then update the id sets and the time map together, so these members go on describing the
 * same messages. The byte form is left entirely to DiscussionChartSerializer.
 */
#include "persistent_data_entities/discussion_chart.h"

#include "persistent_data_entities/discussion_chart_serializer.h"
#include "persistent_data_entities/text_message.h"

#include <QDebug>

DiscussionChart::DiscussionChart(qint64 roomId, const FlatSet<qint64> &topLevelTextMessageIds,
                                 const DiscussionTextMessageIds &discussionTextMessageIds,
                                 const TextMessageCreatedUtcMillis &textMessageCreatedUtcMillis)
    : m_isNull(false)
    , m_roomId(roomId)
    , m_topLevelTextMessageIds(topLevelTextMessageIds)
    , m_discussionTextMessageIds(discussionTextMessageIds)
    , m_textMessageCreatedUtcMillis(textMessageCreatedUtcMillis)
{
}

FlatSet<qint64> DiscussionChart::textMessageIdsInDiscussion(qint64 topLevelTextMessageId) const
{
    // QMap::value returns an empty set for an absent key and adds no entry, so asking cannot
    // change what hasDiscussion reports.
    return m_discussionTextMessageIds.value(topLevelTextMessageId);
}

bool DiscussionChart::hasDiscussion(qint64 topLevelTextMessageId) const
{
    return m_discussionTextMessageIds.contains(topLevelTextMessageId);
}

bool DiscussionChart::canApply(const TextMessage &textMessage) const
{
    if (m_isNull) {
        qCritical() << "The modifier method cannot be called on a null DiscussionChart.";
        return false;
    }
    if (textMessage.roomId() != m_roomId) {
        qCritical() << "Wrong roomId";
        return false;
    }
    return true;
}

void DiscussionChart::onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(const TextMessage &textMessage)
{
    if (!canApply(textMessage))
        return;
    // Nothing here removes an earlier placement: a message moved from parent 5 to parent 9 would
    // be listed under both unless its old form was deleted first.
    const qint64 textMessageId = textMessage.textMessageId();
    if (textMessage.isInDiscussion()) {
        // The parent is listed as top-level by its own insert, never by a
        // reply's: a reply whose parent is gone (its author was deleted) or
        // lies in another room keeps its entry under that id, as the
        // database's chart of the room does.
        m_discussionTextMessageIds[textMessage.parentTextMessageId()].insert(textMessageId);
    } else {
        m_topLevelTextMessageIds.insert(textMessageId);
    }
    m_textMessageCreatedUtcMillis.insert(textMessageId, textMessage.createdUtcMillis());
}

void DiscussionChart::onTextMessageDeleted_usedByDiscussionChartCacheOnly(const TextMessage &textMessage)
{
    if (!canApply(textMessage))
        return;
    const qint64 textMessageId = textMessage.textMessageId();
    // Runs for replies too, where it does nothing, since FlatSet ignores the removal of an absent
    // value.
    m_topLevelTextMessageIds.remove(textMessageId);
    if (textMessage.isInDiscussion()) {
        // Uses find because operator[] would create an empty entry for an unknown parent. The
        // message must still carry the parent it was inserted under.
        const auto it = m_discussionTextMessageIds.find(textMessage.parentTextMessageId());
        if (it != m_discussionTextMessageIds.end()) {
            it.value().remove(textMessageId);
            // With 7 mapped to {12}, deleting 12 empties the set and key 7 goes too; otherwise
            // hasDiscussion(7) would stay true.
            if (it.value().isEmpty())
                m_discussionTextMessageIds.erase(it);
        }
    }
    m_textMessageCreatedUtcMillis.remove(textMessageId);
}

QByteArray DiscussionChart::toByteArray() const
{
    return DiscussionChartSerializer::toByteArray(*this);
}

DiscussionChart DiscussionChart::fromByteArray(const QByteArray &bytes)
{
    return DiscussionChartSerializer::fromByteArray(bytes);
}
