#pragma once

#include <QObject>
#include <QString>

#include "persistent_data_entities/user.h"

// The user accounts as the rest of the server reaches them.
class UserEngine : public QObject {
public:
    explicit UserEngine(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    ~UserEngine() override = default;

    // The user whose user name equals the argument exactly (case-sensitive),
    // or the null user. Changes nothing; storage failures propagate.
    virtual User findUserByUserName(const QString &userName) = 0;
};
