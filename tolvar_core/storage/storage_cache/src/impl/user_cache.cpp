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
}

void UserCache::deleteUserByUserId(qint64 userId)
{
    m_userDao->deleteUserByUserId(userId);
    map().remove(userId);
}

void UserCache::updateUser(const User &user)
{
    m_userDao->updateUser(user);
    // The DAO leaves a missing user missing; so does the cache.
    WholeTableMap<User>::Map &users = map();
    const auto stored = users.find(user.userId());
    if (stored != users.end())
        stored.value() = user;
}

User UserCache::findUserByUserId(qint64 userId)
{
    return map().value(userId);
}

User UserCache::findUserByUserName(const QString &userName)
{
    for (const User &user : map())
        if (user.userName() == userName)
            return user;
    return User();
}

UserList UserCache::selectAllUsers()
{
    return UserList(map().values());
}

void UserCache::clear()
{
    m_map.clear();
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
