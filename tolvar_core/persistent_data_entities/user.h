#pragma once

#include <QString>
#include <QtGlobal>

#include "persistent_data_entities/user_properties.h"
#include "persistent_data_entities/user_status.h"

// A user account. The null user (default constructor) is what lookups give
// when they find nothing; test isNull(), not the id.
//
// The password hash field holds what the storage keeps for the password (see
// PasswordHash); it is empty in lists prepared for clients and never appears
// in toString.
class User {
public:
    User();
    User(qint64 userId, const QString &userName, const QString &passwordHash, UserStatus status, bool isAdmin,
         const UserProperties &properties, qint64 createdUtcMillis, qint64 lastModifiedUtcMillis);

    bool isNull() const { return m_isNull; }
    qint64 userId() const { return m_userId; }
    const QString &userName() const { return m_userName; }
    const QString &passwordHash() const { return m_passwordHash; }
    UserStatus status() const { return m_status; }
    bool isAdmin() const { return m_isAdmin; }
    const UserProperties &properties() const { return m_properties; }
    qint64 createdUtcMillis() const { return m_createdUtcMillis; }
    qint64 lastModifiedUtcMillis() const { return m_lastModifiedUtcMillis; }

    // The nickname, else "first last", else the user name (all but the user
    // name trimmed).
    QString displayName() const;

    // The normal form of a password credential: the 40 lower-case hex digits
    // of the SHA-1 of its UTF-8 bytes. Clients may send this form instead of
    // the clear text. It is not a storage form: store PasswordHash::make of it.
    static QString passwordHashFromPassword(const QString &password);

    QString toString() const;

private:
    bool m_isNull;
    qint64 m_userId;
    QString m_userName;
    QString m_passwordHash;
    UserStatus m_status;
    bool m_isAdmin;
    UserProperties m_properties;
    qint64 m_createdUtcMillis;
    qint64 m_lastModifiedUtcMillis;
};
