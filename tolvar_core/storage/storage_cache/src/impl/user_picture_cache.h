#pragma once

#include "storage/user_picture_dao.h"

#include <QString>

namespace storage_cache_impl {

// Keeps nothing: pictures are large and seldom read, so every operation goes
// to the DAO.
class UserPictureCache : public UserPictureDao {
public:
    explicit UserPictureCache(UserPictureDao *userPictureDao);
    ~UserPictureCache() override;

    void insertUserPicture(const UserPicture &userPicture) override;
    void updateUserPicture(const UserPicture &userPicture) override;
    void deleteUserPictureByUserId(qint64 userId) override;
    UserPicture findUserPictureByUserId(qint64 userId) override;
    QByteArray usersPicturesChecksumByUsersIds(const QVector<qint64> &usersIds) override;
    qint64 userPictureLastModifiedUtcMillisByUserId(qint64 userId) override;
    qint64 userPictureCount() override;

    // Nothing to drop.
    void clear();
    // Always "UserPictureCache[0]".
    QString toString() const;

private:
    UserPictureDao *m_userPictureDao;
};

} // namespace storage_cache_impl
