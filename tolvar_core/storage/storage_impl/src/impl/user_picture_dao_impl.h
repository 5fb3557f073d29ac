#pragma once

#include "storage/user_picture_dao.h"

class QSqlQuery;

namespace storage_impl {

class DaoImplNeeds;

// Builds a UserPicture from the current row of a "SELECT * FROM USER_PICTURE" statement.
UserPicture readUserPicture(const QSqlQuery &query);

// Users' pictures in table USER_PICTURE.
class UserPictureDaoImpl : public UserPictureDao {
public:
    explicit UserPictureDaoImpl(DaoImplNeeds *daoImplNeeds);

    void init();

    void insertUserPicture(const UserPicture &userPicture) override;
    void updateUserPicture(const UserPicture &userPicture) override;
    void deleteUserPictureByUserId(qint64 userId) override;
    UserPicture findUserPictureByUserId(qint64 userId) override;
    QByteArray usersPicturesChecksumByUsersIds(const QVector<qint64> &usersIds) override;
    qint64 userPictureLastModifiedUtcMillisByUserId(qint64 userId) override;
    qint64 userPictureCount() override;

private:
    DaoImplNeeds *m_daoImplNeeds;
};

} // namespace storage_impl
