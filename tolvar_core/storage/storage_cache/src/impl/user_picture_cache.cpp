/*
 * Forwards each picture operation unchanged to the DAO given at construction and hands its answer
 * straight back. No result is stored, so a read always reaches the DAO and a write leaves nothing
 * here to bring up to date. The class offers the same clear and toString as the caches that do
 * hold entries.
 */
#include "storage/storage_cache/src/impl/user_picture_cache.h"

#include "persistent_data_entities/user_picture.h"
#include "vudov_core/function_name.h"

namespace storage_cache_impl {

UserPictureCache::UserPictureCache(UserPictureDao *userPictureDao)
    : m_userPictureDao(userPictureDao)
{
}

UserPictureCache::~UserPictureCache() = default;

void UserPictureCache::insertUserPicture(const UserPicture &userPicture)
{
    m_userPictureDao->insertUserPicture(userPicture);
}

void UserPictureCache::updateUserPicture(const UserPicture &userPicture)
{
    m_userPictureDao->updateUserPicture(userPicture);
}

void UserPictureCache::deleteUserPictureByUserId(qint64 userId)
{
    m_userPictureDao->deleteUserPictureByUserId(userId);
}

UserPicture UserPictureCache::findUserPictureByUserId(qint64 userId)
{
    return m_userPictureDao->findUserPictureByUserId(userId);
}

QByteArray UserPictureCache::usersPicturesChecksumByUsersIds(const QVector<qint64> &usersIds)
{
    return m_userPictureDao->usersPicturesChecksumByUsersIds(usersIds);
}

qint64 UserPictureCache::userPictureLastModifiedUtcMillisByUserId(qint64 userId)
{
    return m_userPictureDao->userPictureLastModifiedUtcMillisByUserId(userId);
}

qint64 UserPictureCache::userPictureCount()
{
    return m_userPictureDao->userPictureCount();
}

void UserPictureCache::clear()
{
}

// The count is a fixed text, not a measured size: no entry is ever held, so it reads 0 before and
// after any operation.
QString UserPictureCache::toString() const
{
    return VUDOV_SHORT_CLASS_NAME + QStringLiteral("[0]");
}

} // namespace storage_cache_impl
