#pragma once

#include "persistent_data_entities/unread_text_messages_summary.h"

#include <QByteArray>
#include <QHash>
#include <QVector>
#include <QtGlobal>

class TextMessage;
class TextMessageDao;

namespace storage_cache_impl {

class StorageCacheImpl;

// Per user asked about, the ids of the messages he has not read, by room.
// Kept in step with every message write and both read-timestamp writes, and
// with the membership writes that change what a user may read.
class UnreadTextMessagesSummaryCache {
public:
    UnreadTextMessagesSummaryCache(TextMessageDao *textMessageDao, StorageCacheImpl *storageCache);

    // A user not loaded yet is read from the DAO; the answer is kept only
    // once the DAO returned.
    UnreadTextMessagesSummary unreadTextMessagesSummary(qint64 userId);

    // Upkeep after a write the DAO has made. Users not loaded are never
    // created by it.
    void onInserted(const TextMessage &textMessage);
    void onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage);
    void onDeleted(const TextMessage &textMessage);
    void onTextMessagesRead(qint64 userId, const QVector<qint64> &textMessageIds);
    void onRoomRead(qint64 userId, qint64 roomId);

    // Membership upkeep: a user who joined or left a room is read again when
    // next asked; a room whose memberships all went leaves every summary.
    void dropUser(qint64 userId);
    void dropRoom(qint64 roomId);

    void clear();
    // Loaded users.
    int size() const;

    QByteArray toByteArray() const;
    // Replaces the loaded users by the ones of the bytes; false (with a
    // critical line) and nothing changed when they do not parse.
    bool fromByteArray(const QByteArray &bytes);

private:
    using RoomMap = UnreadTextMessagesSummary::RoomIdToUnreadTextMessageIds;

    // Removes the id from the room's set, and the room once its set is empty.
    static void removeFromRoom(RoomMap *rooms, qint64 roomId, qint64 textMessageId);
    // The invariant of the loaded maps: no room with an empty set.
    static RoomMap withoutEmptyRooms(RoomMap rooms);

    TextMessageDao *m_textMessageDao;
    QHash<qint64, RoomMap> m_roomsByUserId;
    StorageCacheImpl *m_storageCache;
};

} // namespace storage_cache_impl
