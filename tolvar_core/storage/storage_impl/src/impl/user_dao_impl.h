#pragma once

#include "storage/user_dao.h"

class QSqlQuery;
class User;

namespace storage_impl {

class DaoImplNeeds;

// Builds a User from the current row of a "SELECT * FROM USER" statement.
User readUser(const QSqlQuery &query);

// User accounts in table USER.
class UserDaoImpl : public UserDao {
public:
    explicit UserDaoImpl(DaoImplNeeds *daoImplNeeds);

    void init();

    qint64 nextUserId() override;
    void insertUser(const User &user) override;
    void deleteUserByUserId(qint64 userId) override;
    void updateUser(const User &user) override;
    User findUserByUserId(qint64 userId) override;
    User findUserByUserName(const QString &userName) override;
    UserList selectAllUsers() override;

private:
    DaoImplNeeds *m_daoImplNeeds;
};

} // namespace storage_impl
