#pragma once

#include "persistent_data_entities/discussion_chart.h"
#include "persistent_data_entities/issue_chart.h"
#include "persistent_data_entities/issue_filter.h"

#include <QByteArray>
#include <QHash>
#include <QtGlobal>

class TextMessage;
class TextMessageDao;

namespace storage_cache_impl {

class StorageCacheImpl;

// The discussion chart of each room asked about, changed in place by every
// single message write, so that a room's threads are read from the database
// once.
class DiscussionChartCache {
public:
    explicit DiscussionChartCache(TextMessageDao *textMessageDao);

    DiscussionChart discussionChart(qint64 roomId);

    // Only rooms already loaded are changed: one that is not is read whole,
    // with the change, when next asked.
    void onInserted(const TextMessage &textMessage);
    void onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage);
    void onDeleted(const TextMessage &textMessage);

    void clear();
    // Loaded rooms.
    int size() const;

    QByteArray toByteArray() const;
    // Replaces the charts by the ones of the bytes; false (with a critical
    // line) and nothing changed when they do not parse.
    bool fromByteArray(const QByteArray &bytes);

private:
    TextMessageDao *m_textMessageDao;
    QHash<qint64, DiscussionChart> m_chartsByRoomId;
};

// The issue chart of each filter asked about, all dropped whenever an issue
// is written. A filter without rooms stands for all rooms and is kept under
// the filter that names them, so that a new room gives a new entry.
class IssueChartCache {
public:
    IssueChartCache(TextMessageDao *textMessageDao, StorageCacheImpl *storageCache);

    IssueChart issueChart(const IssueFilter &issueFilter);

    // After an insert or a delete.
    void onChanged(const TextMessage &textMessage);
    void onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage);

    void clear();
    // Cached filters.
    int size() const;

private:
    TextMessageDao *m_textMessageDao;
    QHash<IssueFilter, IssueChart> m_chartsByFilter;
    StorageCacheImpl *m_storageCache;
};

} // namespace storage_cache_impl
