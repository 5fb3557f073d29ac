/*
 * Caches two kinds of chart with opposite strategies. Discussion charts are kept per room and
 * patched in place by each message write, and they can be turned into bytes and back. Issue charts
 * are kept per filter and are all thrown away when an issue changes, to be computed again by the
 * DAO on demand. The owner has to report message writes to both, with the old and the new value
 * for an update.
 */
#include "storage/storage_cache/src/impl/discussion_chart_cache.h"

#include "persistent_data_entities/room_list.h"
#include "persistent_data_entities/text_message.h"
#include "storage/room_dao.h"
#include "storage/storage_cache/src/impl/storage_cache_impl.h"
#include "storage/storage_cache/src/impl/storage_cache_util.h"
#include "storage/text_message_dao.h"

#include <QDebug>
#include <QVector>

namespace storage_cache_impl {

DiscussionChartCache::DiscussionChartCache(TextMessageDao *textMessageDao)
    : m_textMessageDao(textMessageDao)
{
}

DiscussionChart DiscussionChartCache::discussionChart(qint64 roomId)
{
    auto chart = m_chartsByRoomId.constFind(roomId);
    // The DAO is asked before anything is inserted, so a read that throws leaves the room unloaded
    // and the next request tries again.
    if (chart == m_chartsByRoomId.constEnd())
        chart = m_chartsByRoomId.insert(roomId, m_textMessageDao->discussionChartByRoomId(roomId));
    return chart.value();
}

void DiscussionChartCache::onInserted(const TextMessage &textMessage)
{
    const auto chart = m_chartsByRoomId.find(textMessage.roomId());
    if (chart != m_chartsByRoomId.end())
        chart.value().onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(textMessage);
}

void DiscussionChartCache::onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage)
{
    // The old message goes first, so that the new one does not stand beside it. This also covers a
    // move: from room 1 to room 2, the message leaves the first chart and enters the second, each
    // only if loaded.
    onDeleted(oldTextMessage);
    onInserted(newTextMessage);
}

void DiscussionChartCache::onDeleted(const TextMessage &textMessage)
{
    const auto chart = m_chartsByRoomId.find(textMessage.roomId());
    if (chart != m_chartsByRoomId.end())
        chart.value().onTextMessageDeleted_usedByDiscussionChartCacheOnly(textMessage);
}

void DiscussionChartCache::clear()
{
    m_chartsByRoomId.clear();
}

int DiscussionChartCache::size() const
{
    return m_chartsByRoomId.size();
}

QByteArray DiscussionChartCache::toByteArray() const
{
    return StorageCacheUtil::pairsToByteArray(m_chartsByRoomId,
                                              [](qint64, const DiscussionChart &chart) { return chart.toByteArray(); });
}

// Every pair carries the room id twice, as the key and inside the chart, which allows the check
// below: a chart of room 5 filed under room 4 is refused, as is one that reads as null.
bool DiscussionChartCache::fromByteArray(const QByteArray &bytes)
{
    return StorageCacheUtil::pairsFromByteArray(
        bytes, &m_chartsByRoomId, [](qint64 roomId, const QByteArray &chartBytes, DiscussionChart *chart) {
            *chart = DiscussionChart::fromByteArray(chartBytes);
            // A chart of another room would refuse every change made to it.
            if (chart->isNull() || chart->roomId() != roomId) {
                qCritical() << "Can't deserialize DiscussionChart of room" << roomId;
                return false;
            }
            return true;
        });
}

// The storage cache is only remembered here; its room DAO is first fetched in issueChart.
IssueChartCache::IssueChartCache(TextMessageDao *textMessageDao, StorageCacheImpl *storageCache)
    : m_textMessageDao(textMessageDao)
    , m_storageCache(storageCache)
{
}

IssueChart IssueChartCache::issueChart(const IssueFilter &issueFilter)
{
    QVector<qint64> roomIds = issueFilter.roomIds();
    // Spells out an empty room list. With rooms 1 and 2 the key names {1, 2}; once room 3 exists
    // the same request names {1, 2, 3}, misses the old entry and gets a fresh chart. The other
    // criteria are copied unchanged.
    if (roomIds.isEmpty())
        for (const Room &room : m_storageCache->roomDao()->selectAllRooms())
            roomIds << room.roomId();
    const IssueFilter effective(issueFilter.authorUserIds(), roomIds, issueFilter.issueAssigneesUserIds(),
                                issueFilter.issueTypes(), issueFilter.issueStatuses(), issueFilter.priorities(),
                                issueFilter.includeIssuesWithoutAssignees());
    auto chart = m_chartsByFilter.constFind(effective);
    if (chart == m_chartsByFilter.constEnd())
        chart = m_chartsByFilter.insert(effective, m_textMessageDao->issueChart(effective));
    return chart.value();
}

void IssueChartCache::onChanged(const TextMessage &textMessage)
{
    // No attempt is made to find the filters that match the issue; dropping all charts costs
    // recomputation but cannot leave an outdated one.
    if (textMessage.textMessageType() == TextMessageType::Issue)
        clear();
}

void IssueChartCache::onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage)
{
    // Both values are checked because the type may differ between them: a message that becomes an
    // issue, or stops being one, changes the charts as well. Clearing twice is harmless.
    onChanged(oldTextMessage);
    onChanged(newTextMessage);
}

void IssueChartCache::clear()
{
    m_chartsByFilter.clear();
}

int IssueChartCache::size() const
{
    return m_chartsByFilter.size();
}

} // namespace storage_cache_impl
