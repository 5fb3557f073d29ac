#include "persistent_data_entities/user.h"

#include <QCryptographicHash>

#include "vudov_core/to_string_builder.h"

User::User()
    : m_isNull(true)
    , m_userId(0)
    , m_status(UserStatus::Active)
    , m_isAdmin(false)
    , m_createdUtcMillis(0)
    , m_lastModifiedUtcMillis(0)
{
}

User::User(qint64 userId, const QString &userName, const QString &passwordHash, UserStatus status, bool isAdmin,
           const UserProperties &properties, qint64 createdUtcMillis, qint64 lastModifiedUtcMillis)
    : m_isNull(false)
    , m_userId(userId)
    , m_userName(userName)
    , m_passwordHash(passwordHash)
    , m_status(status)
    , m_isAdmin(isAdmin)
    , m_properties(properties)
    , m_createdUtcMillis(createdUtcMillis)
    , m_lastModifiedUtcMillis(lastModifiedUtcMillis)
{
}

QString User::displayName() const
{
    const QString nickname = m_properties.nickname().trimmed();
    if (!nickname.isEmpty())
        return nickname;
    const QString fullName =
        (m_properties.firstName().trimmed() + QLatin1Char(' ') + m_properties.lastName().trimmed()).trimmed();
    if (!fullName.isEmpty())
        return fullName;
    return m_userName;
}

QString User::passwordHashFromPassword(const QString &password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString User::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.addInt64(QStringLiteral("m_userId"), m_userId);
    builder.addString(QStringLiteral("m_userName"), m_userName);
    builder.addString(QStringLiteral("m_status.name()"), m_status.name());
    builder.addBool(QStringLiteral("m_isAdmin"), m_isAdmin);
    builder.addString(QStringLiteral("m_properties.toString()"), m_properties.toString());
    builder.addInt64(QStringLiteral("m_createdUtcMillis"), m_createdUtcMillis);
    builder.addInt64(QStringLiteral("m_lastModifiedUtcMillis"), m_lastModifiedUtcMillis);
    return builder.toString();
}
