#pragma once

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

class UserPicture;

// Storage interface of users' pictures, at most one per user, keyed by the
// user id.
class UserPictureDao {
public:
    virtual ~UserPictureDao() {}

    virtual void insertUserPicture(const UserPicture &userPicture) = 0;
    // Writes every column, the creation time included; a missing picture is
    // no error and stays missing.
    virtual void updateUserPicture(const UserPicture &userPicture) = 0;
    virtual void deleteUserPictureByUserId(qint64 userId) = 0;
    // A null UserPicture when the user has none.
    virtual UserPicture findUserPictureByUserId(qint64 userId) = 0;
    // SHA-1 over (user id, last change time) of every listed user that has a
    // picture, ascending by user id, each value 8 bytes little-endian; order
    // and repeats of the list do not matter.
    virtual QByteArray usersPicturesChecksumByUsersIds(const QVector<qint64> &usersIds) = 0;
    // -1 when the user has no picture.
    virtual qint64 userPictureLastModifiedUtcMillisByUserId(qint64 userId) = 0;
    virtual qint64 userPictureCount() = 0;
};
