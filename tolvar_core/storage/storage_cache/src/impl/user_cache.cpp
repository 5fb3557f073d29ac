#include "storage/storage_cache/src/impl/user_cache.h"

#include "persistent_data_entities/user_list.h"
#include "vudov_core/function_name.h"

namespace storage_cache_impl {

UserCache::UserCache(UserDao *userDao)
    : m_userDao(userDao)
{
}

UserCache::~UserCache() = default;

qint64 UserCache::nextUserId()
{
    return m_userDao->nextUserId();
}

void UserCache::insertUser(const User &user)
{
    m_userDao->insertUser(user);
    map().insert(user.userId(), user);
    m_allUsers.clear();
    if (m_hasNameIndex) {
        // The lower id keeps the name, as the scan in id order would find it.
        const auto indexed = m_userIdByName.constFind(user.userName());
        if (indexed == m_userIdByName.constEnd() || indexed.value() > user.userId())
            m_userIdByName.insert(user.userName(), user.userId());
    }
}

void UserCache::deleteUserByUserId(qint64 userId)
{
    m_userDao->deleteUserByUserId(userId);
    m_allUsers.clear();
    if (map().remove(userId) > 0)
        m_hasNameIndex = false;
}

void UserCache::updateUser(const User &user)
{
    m_userDao->updateUser(user);
    m_allUsers.clear();
    // The DAO leaves a missing user missing; so does the cache.
    WholeTableMap<User>::Map &users = map();
    const auto stored = users.find(user.userId());
    if (stored == users.end())
        return;
    if (stored.value().userName() != user.userName())
        m_hasNameIndex = false;
    stored.value() = user;
}

User UserCache::findUserByUserId(qint64 userId)
{
    return map().value(userId);
}

User UserCache::findUserByUserName(const QString &userName)
{
    const WholeTableMap<User>::Map &users = map();
    if (!m_hasNameIndex) {
        m_userIdByName.clear();
        m_userIdByName.reserve(users.size());
        // Ascending ids: the first of equal names stays.
        for (const User &user : users) {
            if (!m_userIdByName.contains(user.userName()))
                m_userIdByName.insert(user.userName(), user.userId());
        }
        m_hasNameIndex = true;
    }
    const auto indexed = m_userIdByName.constFind(userName);
    return indexed == m_userIdByName.constEnd() ? User() : users.value(indexed.value());
}

UserList UserCache::selectAllUsers()
{
    // Kept until the next write: a list of every user is thousands of
    // allocations, and callers such as the test-data filler ask for it often.
    if (m_allUsers.isEmpty())
        m_allUsers = UserList(map().values());
    return m_allUsers;
}

void UserCache::clear()
{
    m_map.clear();
    m_allUsers.clear();
    m_userIdByName.clear();
    m_hasNameIndex = false;
}

QString UserCache::toString() const
{
    return VUDOV_SHORT_CLASS_NAME + QLatin1Char('[') + QString::number(m_map.size()) + QLatin1Char(']');
}

WholeTableMap<User>::Map &UserCache::map()
{
    return m_map.filled([this]() { return m_userDao->selectAllUsers(); },
                        [](const User &user) { return user.userId(); });
}

} // namespace storage_cache_impl
