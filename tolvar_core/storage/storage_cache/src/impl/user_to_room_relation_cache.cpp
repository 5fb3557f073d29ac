/*
 * Answers membership queries from four in-memory indexes and asks the DAO only for keys not yet
 * seen. Each write goes to the DAO first, then empties the indexes, and where a membership is
 * added or removed also drops the affected part of the unread summary cache. That order matters: a
 * DAO call that throws leaves the indexes as they were, still matching the unchanged table. Reads
 * fill the indexes again one key at a time. The query for all relations bypasses them.
 */
#include "storage/storage_cache/src/impl/user_to_room_relation_cache.h"

#include "storage/storage_cache/src/impl/unread_text_messages_summary_cache.h"

#include "vudov_core/function_name.h"
#include "vudov_core/to_string_builder.h"

namespace storage_cache_impl {

namespace {

// The index entry of the key, asked of the DAO and stored (whatever it holds,
// empty included) when there is none; a failed query stores nothing.
template <typename Value, typename Ask>
Value indexed(QHash<qint64, Value> *index, qint64 key, Ask ask)
{
    const auto entry = index->constFind(key);
    // Returned by value, so a caller's answer outlives a later clear().
    if (entry != index->constEnd())
        return entry.value();
    const Value value = ask(key);
    index->insert(key, value);
    return value;
}

} // namespace

UserToRoomRelationCache::UserToRoomRelationCache(UserToRoomRelationDao *userToRoomRelationDao)
    : m_userToRoomRelationDao(userToRoomRelationDao)
{
}

UserToRoomRelationCache::~UserToRoomRelationCache() = default;

void UserToRoomRelationCache::insertUserToRoomRelation(const UserToRoomRelation &relation)
{
    m_userToRoomRelationDao->insertUserToRoomRelation(relation);
    // Everything goes, not just this user's entries: one relation shows in the user's list and in
    // the room's list, and it can change the mutual-room sets of other users. If user 1 joins room
    // 7 where user 2 already is, the set kept for user 2 is out of date too.
    clear();
    if (m_unreadTextMessagesSummaryCache)
        m_unreadTextMessagesSummaryCache->dropUser(relation.userId());
}

void UserToRoomRelationCache::updateUserToRoomRelation(const UserToRoomRelation &relation)
{
    m_userToRoomRelationDao->updateUserToRoomRelation(relation);
    clear();
}

void UserToRoomRelationCache::deleteAllUserToRoomRelationsByUserId(qint64 userId)
{
    m_userToRoomRelationDao->deleteAllUserToRoomRelationsByUserId(userId);
    clear();
    if (m_unreadTextMessagesSummaryCache)
        m_unreadTextMessagesSummaryCache->dropUser(userId);
}

void UserToRoomRelationCache::deleteAllUserToRoomRelationsByRoomId(qint64 roomId)
{
    m_userToRoomRelationDao->deleteAllUserToRoomRelationsByRoomId(roomId);
    clear();
    // Dropped by room, as the write touches the room's members and their ids are not at hand here.
    if (m_unreadTextMessagesSummaryCache)
        m_unreadTextMessagesSummaryCache->dropRoom(roomId);
}

void UserToRoomRelationCache::deleteUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    m_userToRoomRelationDao->deleteUserToRoomRelationByUserIdAndRoomId(userId, roomId);
    clear();
    if (m_unreadTextMessagesSummaryCache)
        m_unreadTextMessagesSummaryCache->dropUser(userId);
}

UserToRoomRelationList UserToRoomRelationCache::selectUserToRoomRelationsByUserId(qint64 userId)
{
    return indexed(&m_byUserIdCache, userId,
                   [this](qint64 key) { return m_userToRoomRelationDao->selectUserToRoomRelationsByUserId(key); });
}

UserToRoomRelationList UserToRoomRelationCache::selectUserToRoomRelationsByRoomId(qint64 roomId)
{
    // Also the source for selectUserToRoomRelationsByRoomIds, so both share one index.
    return indexed(&m_byRoomIdCache, roomId,
                   [this](qint64 key) { return m_userToRoomRelationDao->selectUserToRoomRelationsByRoomId(key); });
}

UserToRoomRelationList UserToRoomRelationCache::selectUserToRoomRelationsByRoomIds(const QVector<qint64> &roomIds)
{
    UserToRoomRelationMap relations;
    // One lookup per room: for rooms 3, 5 and 3 with an empty index the DAO is asked twice, as the
    // second 3 finds the entry the first one stored. An empty argument asks nothing.
    for (const qint64 roomId : roomIds)
        relations.insert(selectUserToRoomRelationsByRoomId(roomId));
    return relations.values();
}

UserToRoomRelationMap UserToRoomRelationCache::selectAllUserToRoomRelations()
{
    return m_userToRoomRelationDao->selectAllUserToRoomRelations();
}

// Fills its own index pair by pair. The lists fetched by the other queries do not feed it, so a
// pair already present in a room's list still costs one DAO query the first time.
UserToRoomRelation UserToRoomRelationCache::findUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    if (m_byUserIdAndRoomIdCache.contains(userId, roomId))
        return m_byUserIdAndRoomIdCache.value(userId, roomId);
    const UserToRoomRelation relation =
        m_userToRoomRelationDao->findUserToRoomRelationByUserIdAndRoomId(userId, roomId);
    // A null answer is not kept: under its ids (0, 0) it would hide a stored
    // relation of user 0 in room 0.
    if (!relation.isNull())
        m_byUserIdAndRoomIdCache.insert(relation);
    return relation;
}

FlatSet<qint64> UserToRoomRelationCache::userIdsByMutualRooms(qint64 userId)
{
    return indexed(&m_userIdsByMutualRoomsCache, userId,
                   [this](qint64 key) { return m_userToRoomRelationDao->userIdsByMutualRooms(key); });
}

void UserToRoomRelationCache::setUnreadTextMessagesSummaryCache(
    UnreadTextMessagesSummaryCache *unreadTextMessagesSummaryCache)
{
    // Only the pointer is kept, so the summary cache must stay alive while writes can happen, or
    // be unset with null first, which the writes check for.
    m_unreadTextMessagesSummaryCache = unreadTextMessagesSummaryCache;
}

void UserToRoomRelationCache::clear()
{
    m_byUserIdAndRoomIdCache = UserToRoomRelationMap();
    m_userIdsByMutualRoomsCache.clear();
    m_byUserIdCache.clear();
    m_byRoomIdCache.clear();
}

QString UserToRoomRelationCache::toString() const
{
    // The sizes of the hash indexes count keys, not relations: a user in five rooms adds 1 to
    // m_byUserIdCache.
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addInt(QStringLiteral("m_byUserIdAndRoomIdCache.size()"), m_byUserIdAndRoomIdCache.size());
    builder.addInt(QStringLiteral("m_userIdsByMutualRoomsCache.size()"), m_userIdsByMutualRoomsCache.size());
    builder.addInt(QStringLiteral("m_byUserIdCache.size()"), m_byUserIdCache.size());
    builder.addInt(QStringLiteral("m_byRoomIdCache.size()"), m_byRoomIdCache.size());
    return builder.toString();
}

} // namespace storage_cache_impl
