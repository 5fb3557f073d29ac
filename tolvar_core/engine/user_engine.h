#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include "persistent_data_entities/flat_set.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_list.h"

// The user accounts as the rest of the server reaches them. The engine
// stores the user it is given, the password hash as the caller made it.
class UserEngine : public QObject {
public:
    explicit UserEngine(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~UserEngine() override = default;

    virtual qint64 nextUserId() = 0;
    // No checks: the caller took the id from nextUserId and validated the user.
    virtual void createUser(const User &user) = 0;
    // Refused when the user is missing. Storing DeletionInProgress schedules
    // the user's deletion.
    virtual void updateUser(const User &user) = 0;
    // The user with his attachments, messages, private rooms, memberships and
    // picture; announced last by one deleted event.
    virtual void deleteUser(qint64 userId) = 0;
    virtual UserList selectAllUsers() = 0;
    // The user, or the null user.
    virtual User findUserByUserId(qint64 userId) = 0;
    // The user whose user name equals the argument exactly (case-sensitive),
    // or the null user. Changes nothing; storage failures propagate.
    virtual User findUserByUserName(const QString &userName) = 0;
    // Matches the first profile address only, trimmed and lower-cased.
    virtual User findUserByEmailAddress(const QString &emailAddress) = 0;
    // In ascending id order; ids without a user are skipped.
    virtual UserList selectUsersByUserIds(const QVector<qint64> &userIds) = 0;
    virtual UserList selectUsersByRoomId(qint64 roomId) = 0;
    virtual FlatSet<qint64> userIdsByRoomId(qint64 roomId) = 0;
};
