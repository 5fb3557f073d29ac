/*
 * Answers text message reads from memory where a member holds the data, and passes the remaining
 * reads straight to the DAO. A single write first reads the stored row, then writes through the
 * DAO, and only then tells every member through the private handlers, so a refused or failed write
 * does not leave them describing rows that were not stored. Bulk deletes have no messages to hand
 * to those handlers, so they empty all members instead. Members fill on demand, and part of their
 * content can be turned into bytes and read back for the snapshot.
 */
#include "storage/storage_cache/src/impl/text_message_cache.h"

#include "persistent_data_entities/entity_id_range.h"
#include "persistent_data_entities/entity_id_to_last_modified_map.h"
#include "persistent_data_entities/text_message_list.h"
#include "storage/storage_cache/src/impl/storage_cache_util.h"
#include "storage/storage_exception.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"
#include "vudov_core/function_name.h"
#include "vudov_core/time_range.h"
#include "vudov_core/to_string_builder.h"

#include <QDebug>

#include <algorithm>

namespace storage_cache_impl {

namespace {

// A guard that found the database other than the write expects: the caller
// must not go on as if the write was done.
[[noreturn]] void refuse(const QString &where, const char *text)
{
    // The text goes to the log as well as into the exception, so the refusal is on record even
    // where a caller catches it.
    qCritical() << text;
    throw StorageException(where, QString::fromLatin1(text));
}

} // namespace

UserIdsByRoomIdCache::UserIdsByRoomIdCache(TextMessageDao *textMessageDao)
    : m_textMessageDao(textMessageDao)
{
}

QVector<qint64> UserIdsByRoomIdCache::userIds(qint64 roomId)
{
    return loaded(roomId);
}

void UserIdsByRoomIdCache::onInserted(const TextMessage &textMessage)
{
    // Runs after the row was written. A room not yet held is therefore read here with the new
    // author already in it, and the search below then finds nothing to add.
    QVector<qint64> &userIds = loaded(textMessage.roomId());
    // The list must stay ascending and free of duplicates for this binary search. With 3 and 9
    // held, author 5 gets the position of 9 and is put before it, giving 3, 5, 9; author 9 is
    // found in place and nothing changes.
    const auto position = std::lower_bound(userIds.begin(), userIds.end(), textMessage.userId());
    if (position == userIds.end() || *position != textMessage.userId())
        userIds.insert(position, textMessage.userId());
}

void UserIdsByRoomIdCache::onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage)
{
    if (newTextMessage.hasSameKeys(oldTextMessage))
        return;
    // Whether the old author has other messages in the old room is not known here, so that room is
    // forgotten rather than edited. If the message stayed in the same room, the next call reads
    // the list afresh; if it moved, the new author is merged into the new room's list.
    m_userIdsByRoomId.remove(oldTextMessage.roomId());
    onInserted(newTextMessage);
}

void UserIdsByRoomIdCache::onDeleted(const TextMessage &textMessage)
{
    m_userIdsByRoomId.remove(textMessage.roomId());
}

void UserIdsByRoomIdCache::clear()
{
    m_userIdsByRoomId.clear();
}

int UserIdsByRoomIdCache::size() const
{
    return m_userIdsByRoomId.size();
}

QVector<qint64> &UserIdsByRoomIdCache::loaded(qint64 roomId)
{
    // The returned reference points into the hash, so it must be used up before the hash is
    // changed again. A room without messages is kept as an empty list and not queried again. The
    // query runs before the insertion, so if it throws, no entry is left behind.
    auto userIds = m_userIdsByRoomId.find(roomId);
    if (userIds == m_userIdsByRoomId.end())
        userIds = m_userIdsByRoomId.insert(roomId, m_textMessageDao->selectUserIdsWhoCreatedTextMessagesInRoom(roomId));
    return userIds.value();
}

// The checksum member receives this object while it is still being constructed. That works because
// its constructor only stores the pointer; calling back from there would reach members that do not
// exist yet.
TextMessageCache::TextMessageCache(TextMessageDao *textMessageDao, StorageCacheImpl *storageCache)
    : m_textMessageDao(textMessageDao)
    , m_textMessageHash(textMessageDao)
    , m_textMessageIdToLastModifiedCache(textMessageDao)
    , m_unreadTextMessagesSummaryCache(textMessageDao, storageCache)
    , m_textMessageSummaryChecksumCache(this)
    , m_userIdsByRoomIdCache(textMessageDao)
    , m_discussionChartCache(textMessageDao)
    , m_issueChartCache(textMessageDao, storageCache)
{
}

TextMessageCache::~TextMessageCache() = default;

qint64 TextMessageCache::nextTextMessageId()
{
    return m_textMessageDao->nextTextMessageId();
}

void TextMessageCache::insertTextMessage(const TextMessage &textMessage)
{
    // The guard asks the DAO and not the message hash, so the answer comes from the stored rows
    // and not from a kept copy.
    if (!m_textMessageDao->findTextMessageByTextMessageId(textMessage.textMessageId()).isNull())
        refuse(VUDOV_FUNCTION_NAME, "TextMessage already exists in database.");
    m_textMessageDao->insertTextMessage(textMessage);
    if (m_textMessageDao->findTextMessageByTextMessageId(textMessage.textMessageId()).isNull())
        refuse(VUDOV_FUNCTION_NAME, "Could not insert TextMessage into database");
    onInserted(textMessage);
}

void TextMessageCache::updateTextMessage(const TextMessage &textMessage)
{
    // The old row has to be read before the write, since afterwards its former room and content
    // are gone, and the members need both versions to correct what they hold for each.
    const TextMessage oldTextMessage = m_textMessageDao->findTextMessageByTextMessageId(textMessage.textMessageId());
    if (oldTextMessage.isNull())
        refuse(VUDOV_FUNCTION_NAME, "TextMessage not found in database.");
    m_textMessageDao->updateTextMessage(textMessage);
    const TextMessage stored = m_textMessageDao->findTextMessageByTextMessageId(textMessage.textMessageId());
    // A null read-back is treated as a deletion and any other difference as a change to what was
    // actually stored. The refused argument itself never reaches the members.
    if (stored != textMessage) {
        // The members follow what the file now holds before the refusal.
        if (stored.isNull())
            onDeleted(oldTextMessage);
        else
            onUpdated(stored, oldTextMessage);
        refuse(VUDOV_FUNCTION_NAME, "Could not update TextMessage in database.");
    }
    onUpdated(textMessage, oldTextMessage);
}

void TextMessageCache::deleteTextMessageByTextMessageId(qint64 textMessageId)
{
    // Fetched before the deletion because the handler needs the message, its room id above all,
    // and the row cannot be read afterwards.
    const TextMessage textMessage = findTextMessageByTextMessageId(textMessageId);
    if (textMessage.isNull())
        refuse(VUDOV_FUNCTION_NAME, "TextMessage not found in database.");
    m_textMessageDao->deleteTextMessageByTextMessageId(textMessageId);
    onDeleted(textMessage);
}

void TextMessageCache::deleteTextMessagesByUserId(qint64 userId)
{
    // Clearing comes first so that an exception from the DAO leaves empty members, which cost only
    // new reads, and not members that still describe deleted rows.
    clear();
    m_textMessageDao->deleteTextMessagesByUserId(userId);
}

void TextMessageCache::deleteTextMessagesByRoomId(qint64 roomId)
{
    clear();
    m_textMessageDao->deleteTextMessagesByRoomId(roomId);
}

void TextMessageCache::deleteTextMessagesByRoomIdAndTextMessageIdRange(qint64 roomId, const EntityIdRange &range)
{
    // Every room's data is dropped although the range lies in one room, so the first reads of
    // other rooms after this call go to the database again.
    clear();
    m_textMessageDao->deleteTextMessagesByRoomIdAndTextMessageIdRange(roomId, range);
}

TextMessage TextMessageCache::findTextMessageByTextMessageId(qint64 textMessageId)
{
    return m_textMessageHash.findTextMessageByTextMessageId(textMessageId);
}

TextMessage TextMessageCache::lastTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    return m_textMessageDao->lastTextMessageByUserIdAndRoomId(userId, roomId);
}

TextMessage TextMessageCache::lastTopLevelTextMessageInRoom(qint64 roomId)
{
    return m_textMessageDao->lastTopLevelTextMessageInRoom(roomId);
}

TextMessageList TextMessageCache::selectTextMessagesByRoomIdsAndTextMessageType(const QVector<qint64> &roomIds,
                                                                                TextMessageType textMessageType)
{
    return m_textMessageDao->selectTextMessagesByRoomIdsAndTextMessageType(roomIds, textMessageType);
}

IssueChart TextMessageCache::issueChart(const IssueFilter &issueFilter)
{
    return m_issueChartCache.issueChart(issueFilter);
}

QVector<qint64> TextMessageCache::selectAllTextMessageIds()
{
    return m_textMessageDao->selectAllTextMessageIds();
}

QVector<qint64> TextMessageCache::selectTextMessageIdsByUserId(qint64 userId)
{
    return m_textMessageDao->selectTextMessageIdsByUserId(userId);
}

QVector<qint64> TextMessageCache::selectTextMessageIdsByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    return m_textMessageDao->selectTextMessageIdsByUserIdAndRoomId(userId, roomId);
}

TextMessageList TextMessageCache::selectTextMessagesByTextMessageIds(const QVector<qint64> &textMessageIds)
{
    return m_textMessageHash.selectTextMessagesByTextMessageIds(textMessageIds);
}

EntityIdToLastModifiedMap TextMessageCache::textMessageIdToLastModifiedMap(qint64 roomId)
{
    return m_textMessageIdToLastModifiedCache.map(roomId);
}

EntityIdToLastModifiedMap TextMessageCache::textMessageIdToLastModifiedMap(qint64 roomId, const EntityIdRange &range)
{
    return m_textMessageIdToLastModifiedCache.map(roomId, range);
}

QByteArray TextMessageCache::textMessageSummaryChecksumByRoomId(qint64 roomId, int pageSize)
{
    // A miss leads back into this object, which supplies the room's id map for the checksum. A hit
    // moves the page size to the end of the room's list, so when a ninth size is asked for, the
    // one unused for longest goes.
    return m_textMessageSummaryChecksumCache.summaryChecksum(roomId, pageSize);
}

TextMessageList TextMessageCache::selectLatestTextMessagesInRoom(qint64 roomId, qint64 textMessageId, int limit)
{
    // The room's ids come from its kept map; as in SQL, a negative limit is
    // none. Once every message is held, no row is read.
    const EntityIdToLastModifiedMap map = m_textMessageIdToLastModifiedCache.map(roomId);
    QVector<qint64> ids;
    // Walks from the highest id down, which relies on the map being in ascending key order. The
    // given id itself is excluded. With ids 3, 5, 8, 9, a given id of 3 and a limit of 2, it
    // collects 9 and 8; with a given id of 8 it collects 9 and stops at 8.
    for (auto it = map.constEnd(); it != map.constBegin() && (limit < 0 || ids.size() < limit);) {
        --it;
        if (it.key() <= textMessageId)
            break;
        ids.append(it.key());
    }
    // The ids were collected newest first; the result is to be ascending, so 9, 8 becomes 8, 9.
    std::reverse(ids.begin(), ids.end());
    if (!m_textMessageHash.containsAll(ids)) {
        // One query for the lot rather than one per missing message.
        const TextMessageList read = m_textMessageDao->selectLatestTextMessagesInRoom(roomId, textMessageId, limit);
        // The rows just read are handed to the message hash, so that later calls can find them
        // there.
        m_textMessageHash.take(read);
        return read;
    }
    return m_textMessageHash.selectTextMessagesByTextMessageIds(ids);
}

UnreadTextMessagesSummary TextMessageCache::unreadTextMessagesSummaryByUserId(qint64 userId)
{
    return m_unreadTextMessagesSummaryCache.unreadTextMessagesSummary(userId);
}

void TextMessageCache::setTextMessageReadTimestampsByTextMessageIds(const QVector<qint64> &textMessageIds,
                                                                    qint64 userId, qint64 readUtcMillis)
{
    m_textMessageDao->setTextMessageReadTimestampsByTextMessageIds(textMessageIds, userId, readUtcMillis);
    // Held messages predate the new read timestamps, so the whole hash goes, not just the given
    // ids. This happens after the DAO call, so if that throws, the members stay as they were. Id
    // maps, checksums, authors and charts are not touched by a read mark.
    m_textMessageHash.clear();
    m_unreadTextMessagesSummaryCache.onTextMessagesRead(userId, textMessageIds);
}

QVector<qint64> TextMessageCache::setReadTimestampsForUnreadTextMessagesInRoom(qint64 roomId, qint64 userId,
                                                                               qint64 readUtcMillis)
{
    const QVector<qint64> read =
        m_textMessageDao->setReadTimestampsForUnreadTextMessagesInRoom(roomId, userId, readUtcMillis);
    m_textMessageHash.clear();
    // The unread summaries are told the user and the room here; the ids the DAO reports go only to
    // the caller.
    m_unreadTextMessagesSummaryCache.onRoomRead(userId, roomId);
    return read;
}

QVector<qint64> TextMessageCache::selectUserIdsWhoCreatedTextMessagesInRoom(qint64 roomId)
{
    return m_userIdsByRoomIdCache.userIds(roomId);
}

DiscussionChart TextMessageCache::discussionChartByRoomId(qint64 roomId)
{
    return m_discussionChartCache.discussionChart(roomId);
}

qint64 TextMessageCache::textMessageCount()
{
    return m_textMessageDao->textMessageCount();
}

EntityIdRange TextMessageCache::topLevelTextMessageIdRangeByRoomIdAndCreatedTimeRange(qint64 roomId,
                                                                                      const TimeRange &timeRange)
{
    return m_textMessageDao->topLevelTextMessageIdRangeByRoomIdAndCreatedTimeRange(roomId, timeRange);
}

void TextMessageCache::clear()
{
    // The bulk deletes depend on this being complete: a member added to the class must be cleared
    // here too, or it would go on answering with deleted messages.
    m_textMessageHash.clear();
    m_textMessageIdToLastModifiedCache.clear();
    m_unreadTextMessagesSummaryCache.clear();
    m_textMessageSummaryChecksumCache.clear();
    m_userIdsByRoomIdCache.clear();
    m_discussionChartCache.clear();
    m_issueChartCache.clear();
}

QString TextMessageCache::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addInt(QStringLiteral("m_textMessageHash.size()"), m_textMessageHash.size());
    builder.addInt(QStringLiteral("m_textMessageIdToLastModifiedCache.size()"),
                   m_textMessageIdToLastModifiedCache.size());
    builder.addInt(QStringLiteral("m_unreadTextMessagesSummaryCache.size()"), m_unreadTextMessagesSummaryCache.size());
    builder.addInt(QStringLiteral("m_textMessageSummaryChecksumCache.size()"),
                   m_textMessageSummaryChecksumCache.size());
    builder.addInt(QStringLiteral("m_userIdsByRoomIdCache.size()"), m_userIdsByRoomIdCache.size());
    builder.addInt(QStringLiteral("m_discussionChartCache.size()"), m_discussionChartCache.size());
    builder.addInt(QStringLiteral("m_issueChartCache.size()"), m_issueChartCache.size());
    return builder.toString();
}

QByteArray TextMessageCache::toByteArray() const
{
    ArgList list;
    // The order is the format, as nothing in the list names its parts: reading must follow the
    // same sequence. Members left out are filled again from the database on demand.
    list.appendByteArray(m_unreadTextMessagesSummaryCache.toByteArray());
    list.appendByteArray(m_discussionChartCache.toByteArray());
    // The checksums pass through a hash, so the order in which page sizes were last asked is lost.
    // After loading, which size is dropped first is arbitrary, at the cost of one more
    // computation.
    list.appendByteArray(StorageCacheUtil::toByteArray(m_textMessageSummaryChecksumCache.checksums()));
    return list.toByteArray();
}

bool TextMessageCache::fromByteArray(const QByteArray &bytes)
{
    ArgReader reader(bytes);
    // Each part is applied as soon as it parses, so a later failure returns false with earlier
    // members already replaced. The caller must then clear this cache.
    if (!m_unreadTextMessagesSummaryCache.fromByteArray(reader.readByteArray()))
        return false;
    if (!m_discussionChartCache.fromByteArray(reader.readByteArray()))
        return false;
    StorageCacheUtil::ChecksumsByRoomId checksums;
    if (!StorageCacheUtil::fromByteArray(reader.readByteArray(), &checksums))
        return false;
    // One check after the last read covers all three, because the reader keeps its error. The
    // checksums wait in a local variable until it has passed.
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return false;
    }
    m_textMessageSummaryChecksumCache.setChecksums(checksums);
    return true;
}

void TextMessageCache::onInserted(const TextMessage &textMessage)
{
    // Called only once the database holds the message. A member added to the class has to be told
    // here and in the two handlers below, or single writes would leave it stale.
    m_textMessageHash.remove(textMessage);
    m_unreadTextMessagesSummaryCache.onInserted(textMessage);
    m_textMessageIdToLastModifiedCache.onInserted(textMessage);
    // All page sizes of the room go, since each checksum is derived from the id map that has just
    // changed. The next request computes it anew.
    m_textMessageSummaryChecksumCache.dropRoom(textMessage.roomId());
    m_userIdsByRoomIdCache.onInserted(textMessage);
    m_discussionChartCache.onInserted(textMessage);
    m_issueChartCache.onChanged(textMessage);
}

void TextMessageCache::onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage)
{
    m_textMessageHash.remove(newTextMessage, oldTextMessage);
    m_unreadTextMessagesSummaryCache.onUpdated(newTextMessage, oldTextMessage);
    m_textMessageIdToLastModifiedCache.onUpdated(newTextMessage, oldTextMessage);
    // An update may move a message, so both rooms are dropped: from room 4 to room 7, each has a
    // different set of ids afterwards. When the room is the same, the second drop finds nothing.
    m_textMessageSummaryChecksumCache.dropRooms(newTextMessage, oldTextMessage);
    m_userIdsByRoomIdCache.onUpdated(newTextMessage, oldTextMessage);
    m_discussionChartCache.onUpdated(newTextMessage, oldTextMessage);
    m_issueChartCache.onUpdated(newTextMessage, oldTextMessage);
}

void TextMessageCache::onDeleted(const TextMessage &textMessage)
{
    // Also reached from an update whose row has vanished, so the argument is the last known
    // version of the message and no longer a stored row.
    m_textMessageHash.remove(textMessage);
    m_unreadTextMessagesSummaryCache.onDeleted(textMessage);
    m_textMessageIdToLastModifiedCache.onDeleted(textMessage);
    m_textMessageSummaryChecksumCache.dropRoom(textMessage.roomId());
    m_userIdsByRoomIdCache.onDeleted(textMessage);
    m_discussionChartCache.onDeleted(textMessage);
    m_issueChartCache.onChanged(textMessage);
}

} // namespace storage_cache_impl
