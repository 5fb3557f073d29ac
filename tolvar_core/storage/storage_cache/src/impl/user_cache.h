#pragma once

#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_list.h"
#include "storage/storage_cache/src/impl/whole_table_map.h"
#include "storage/user_dao.h"

#include <QHash>
#include <QString>

namespace storage_cache_impl {

// The whole USER table in memory from first use on; writes go to the DAO
// first and reach the map only after it returned.
class UserCache : public UserDao {
public:
    explicit UserCache(UserDao *userDao);
    ~UserCache() override;

    qint64 nextUserId() override;
    void insertUser(const User &user) override;
    void deleteUserByUserId(qint64 userId) override;
    void updateUser(const User &user) override;
    User findUserByUserId(qint64 userId) override;
    // The first user in ascending id order whose name equals the argument
    // exactly (letter case included).
    User findUserByUserName(const QString &userName) override;
    // Ascending id.
    UserList selectAllUsers() override;

    // Back to unfilled; the database is untouched.
    void clear();
    // "UserCache[N]", N the users held (0 while unfilled).
    QString toString() const;

private:
    WholeTableMap<User>::Map &map();

    UserDao *m_userDao;
    WholeTableMap<User> m_map;
    // selectAllUsers of the map, empty until asked after a write.
    UserList m_allUsers;
    // Names to ids, so that a lookup by name (every login, every generated
    // account) does not scan the table. Kept up by inserts; a delete or a
    // rename only drops it, to be built again on the next lookup.
    QHash<QString, qint64> m_userIdByName;
    bool m_hasNameIndex = false;
};

} // namespace storage_cache_impl
