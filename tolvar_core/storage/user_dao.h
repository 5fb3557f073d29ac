#pragma once

#include <QString>
#include <QtGlobal>

class User;
class UserList;

// Storage interface of user accounts.
class UserDao {
public:
    virtual ~UserDao() {}

    virtual qint64 nextUserId() = 0;
    virtual void insertUser(const User &user) = 0;
    virtual void deleteUserByUserId(qint64 userId) = 0;
    // Writes every column, the creation time included.
    virtual void updateUser(const User &user) = 0;
    // A null User when there is none.
    virtual User findUserByUserId(qint64 userId) = 0;
    // Exact comparison, letter case included; a null User when there is none.
    virtual User findUserByUserName(const QString &userName) = 0;
    virtual UserList selectAllUsers() = 0;
};
