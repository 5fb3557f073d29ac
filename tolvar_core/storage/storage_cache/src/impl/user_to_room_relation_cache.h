#pragma once

#include "persistent_data_entities/flat_set.h"
#include "persistent_data_entities/user_to_room_relation_list.h"
#include "persistent_data_entities/user_to_room_relation_map.h"
#include "storage/user_to_room_relation_dao.h"

#include <QHash>
#include <QString>

namespace storage_cache_impl {

class UnreadTextMessagesSummaryCache;

// Remembers the answers of four membership queries, each in an index of its
// own, and forgets all of them at once on any membership write.
class UserToRoomRelationCache : public UserToRoomRelationDao {
public:
    explicit UserToRoomRelationCache(UserToRoomRelationDao *userToRoomRelationDao);
    ~UserToRoomRelationCache() override;

    void insertUserToRoomRelation(const UserToRoomRelation &relation) override;
    void updateUserToRoomRelation(const UserToRoomRelation &relation) override;
    void deleteAllUserToRoomRelationsByUserId(qint64 userId) override;
    void deleteAllUserToRoomRelationsByRoomId(qint64 roomId) override;
    void deleteUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    UserToRoomRelationList selectUserToRoomRelationsByUserId(qint64 userId) override;
    UserToRoomRelationList selectUserToRoomRelationsByRoomId(qint64 roomId) override;
    // Assembled from this cache's own per-room answers; the DAO's query of
    // the same name is never asked.
    UserToRoomRelationList selectUserToRoomRelationsByRoomIds(const QVector<qint64> &roomIds) override;
    // Always the DAO's.
    UserToRoomRelationMap selectAllUserToRoomRelations() override;
    // A pair the DAO does not know is not remembered.
    UserToRoomRelation findUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    FlatSet<qint64> userIdsByMutualRooms(qint64 userId) override;

    // Told of each membership write after the DAO returned, as what a user
    // has unread depends on the rooms he is in; none until set.
    void setUnreadTextMessagesSummaryCache(UnreadTextMessagesSummaryCache *unreadTextMessagesSummaryCache);

    // Empties the four indexes, as every write does.
    void clear();
    QString toString() const;

private:
    UserToRoomRelationDao *m_userToRoomRelationDao;
    UserToRoomRelationMap m_byUserIdAndRoomIdCache;
    QHash<qint64, FlatSet<qint64>> m_userIdsByMutualRoomsCache;
    QHash<qint64, UserToRoomRelationList> m_byUserIdCache;
    QHash<qint64, UserToRoomRelationList> m_byRoomIdCache;
    UnreadTextMessagesSummaryCache *m_unreadTextMessagesSummaryCache = nullptr;
};

} // namespace storage_cache_impl
