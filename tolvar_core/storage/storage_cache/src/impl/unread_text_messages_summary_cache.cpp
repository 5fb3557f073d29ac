#include "storage/storage_cache/src/impl/unread_text_messages_summary_cache.h"

#include "persistent_data_entities/text_message.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "storage/storage_cache/src/impl/storage_cache_impl.h"
#include "storage/text_message_dao.h"
#include "storage/user_to_room_relation_dao.h"
#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"

#include <QDebug>

namespace storage_cache_impl {

UnreadTextMessagesSummaryCache::UnreadTextMessagesSummaryCache(TextMessageDao *textMessageDao,
                                                               StorageCacheImpl *storageCache)
    : m_textMessageDao(textMessageDao)
    , m_storageCache(storageCache)
{
}

UnreadTextMessagesSummary UnreadTextMessagesSummaryCache::unreadTextMessagesSummary(qint64 userId)
{
    auto user = m_roomsByUserId.constFind(userId);
    if (user == m_roomsByUserId.constEnd())
        user = m_roomsByUserId.insert(
            userId, withoutEmptyRooms(
                        m_textMessageDao->unreadTextMessagesSummaryByUserId(userId).roomIdToUnreadTextMessageIds()));
    return UnreadTextMessagesSummary(userId, user.value());
}

void UnreadTextMessagesSummaryCache::onInserted(const TextMessage &textMessage)
{
    // No summary loaded, none to keep up: the member list is not built.
    if (m_roomsByUserId.isEmpty())
        return;
    const qint64 roomId = textMessage.roomId();
    const FlatSet<qint64> members =
        m_storageCache->userToRoomRelationDao()->selectUserToRoomRelationsByRoomId(roomId).userIds();
    const TextMessageReadTimestamps &readTimestamps = textMessage.properties().textMessageReadTimestamps();
    for (auto user = m_roomsByUserId.begin(); user != m_roomsByUserId.end(); ++user) {
        if (!members.contains(user.key()))
            continue;
        if (readTimestamps.contains(user.key()))
            removeFromRoom(&user.value(), roomId, textMessage.textMessageId());
        else
            user.value()[roomId].insert(textMessage.textMessageId());
    }
}

void UnreadTextMessagesSummaryCache::onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage)
{
    onDeleted(oldTextMessage);
    onInserted(newTextMessage);
}

void UnreadTextMessagesSummaryCache::onDeleted(const TextMessage &textMessage)
{
    for (RoomMap &rooms : m_roomsByUserId)
        removeFromRoom(&rooms, textMessage.roomId(), textMessage.textMessageId());
}

void UnreadTextMessagesSummaryCache::onTextMessagesRead(qint64 userId, const QVector<qint64> &textMessageIds)
{
    const auto user = m_roomsByUserId.find(userId);
    if (user == m_roomsByUserId.end())
        return;
    RoomMap &rooms = user.value();
    for (auto room = rooms.begin(); room != rooms.end(); ++room)
        for (const qint64 textMessageId : textMessageIds)
            room.value().remove(textMessageId);
    rooms = withoutEmptyRooms(rooms);
}

void UnreadTextMessagesSummaryCache::onRoomRead(qint64 userId, qint64 roomId)
{
    const auto user = m_roomsByUserId.find(userId);
    if (user != m_roomsByUserId.end())
        user.value().remove(roomId);
}

void UnreadTextMessagesSummaryCache::dropUser(qint64 userId)
{
    m_roomsByUserId.remove(userId);
}

void UnreadTextMessagesSummaryCache::dropRoom(qint64 roomId)
{
    for (RoomMap &rooms : m_roomsByUserId)
        rooms.remove(roomId);
}

void UnreadTextMessagesSummaryCache::clear()
{
    m_roomsByUserId.clear();
}

int UnreadTextMessagesSummaryCache::size() const
{
    return m_roomsByUserId.size();
}

QByteArray UnreadTextMessagesSummaryCache::toByteArray() const
{
    ArgList list;
    for (auto user = m_roomsByUserId.constBegin(); user != m_roomsByUserId.constEnd(); ++user)
        list.appendByteArray(UnreadTextMessagesSummary(user.key(), user.value()).toByteArray());
    return list.toByteArray();
}

bool UnreadTextMessagesSummaryCache::fromByteArray(const QByteArray &bytes)
{
    ArgReader reader(bytes);
    QHash<qint64, RoomMap> read;
    while (reader.hasNext()) {
        const QByteArray summaryBytes = reader.readByteArray();
        if (reader.hasError())
            break;
        const UnreadTextMessagesSummary summary = UnreadTextMessagesSummary::fromByteArray(summaryBytes);
        if (summary.isNull())
            return false;
        read.insert(summary.userId(), withoutEmptyRooms(summary.roomIdToUnreadTextMessageIds()));
    }
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return false;
    }
    m_roomsByUserId = read;
    return true;
}

void UnreadTextMessagesSummaryCache::removeFromRoom(RoomMap *rooms, qint64 roomId, qint64 textMessageId)
{
    const auto room = rooms->find(roomId);
    if (room == rooms->end())
        return;
    room.value().remove(textMessageId);
    if (room.value().isEmpty())
        rooms->erase(room);
}

UnreadTextMessagesSummaryCache::RoomMap UnreadTextMessagesSummaryCache::withoutEmptyRooms(RoomMap rooms)
{
    for (auto room = rooms.begin(); room != rooms.end();)
        room = room.value().isEmpty() ? rooms.erase(room) : room + 1;
    return rooms;
}

} // namespace storage_cache_impl
