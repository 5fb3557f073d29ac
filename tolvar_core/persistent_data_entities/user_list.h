#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include "persistent_data_entities/user.h"

// An ordered list of users, as the storage, the engine and the request
// handlers pass them around. May hold duplicates and null users; keeps the
// order in which it was built.
class UserList : public QList<User> {
public:
    UserList() = default;
    UserList(const QList<User> &users)
        : QList<User>(users)
    {
    }

    // Users whose user name, else display name, holds the trimmed text
    // (case-insensitively), earliest match position first; among equal
    // positions the later user of the list first. At most maxCount users.
    UserList search(const QString &text, int maxCount) const;
    // Exact, case-sensitive; the first match or the null user.
    User findByUserName(const QString &userName) const;
    // Compares the trimmed, lower-cased first e-mail address of each user.
    User findByEmailAddress(const QString &emailAddress) const;
    // One user per id (the last of the list), in ascending id order.
    UserList uniqueByUserId() const;
    UserList filterByIsAdmin(bool isAdmin) const;
    // In list order, not in the order of userIds.
    UserList filterByUserIds(const QVector<qint64> &userIds) const;
    QVector<qint64> userIds() const;

    // Blanks every password hash, for lists that leave the server.
    void removePasswordHashes();
    // Blanks the personal details of every user whose id is not in
    // visibleUserIds; permissions and account flags stay.
    void hidePersonalDetails(const QVector<qint64> &visibleUserIds);

    QString toString() const;
};
