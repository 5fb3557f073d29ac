#include "persistent_data_entities/user_list.h"

#include <QMap>

#include "persistent_data_entities/entity_text.h"

namespace {

User withProperties(const User &user, const QString &passwordHash, const UserProperties &properties)
{
    return User(user.userId(), user.userName(), passwordHash, user.status(), user.isAdmin(), properties,
                user.createdUtcMillis(), user.lastModifiedUtcMillis());
}

} // namespace

UserList UserList::search(const QString &text, int maxCount) const
{
    UserList result;
    const QString needle = text.trimmed();
    if (needle.isEmpty() || maxCount < 1)
        return result;

    // Position of the match -> list indexes, the later user first.
    QMap<int, QList<int>> hits;
    for (int i = 0; i < size(); ++i) {
        const User &user = at(i);
        int position = user.userName().indexOf(needle, 0, Qt::CaseInsensitive);
        if (position < 0)
            position = user.displayName().indexOf(needle, 0, Qt::CaseInsensitive);
        if (position >= 0)
            hits[position].prepend(i);
    }
    for (auto it = hits.cbegin(); it != hits.cend(); ++it) {
        for (const int index : it.value()) {
            result.append(at(index));
            if (result.size() >= maxCount)
                return result;
        }
    }
    return result;
}

User UserList::findByUserName(const QString &userName) const
{
    for (const User &user : *this) {
        if (user.userName() == userName)
            return user;
    }
    return User();
}

User UserList::findByEmailAddress(const QString &emailAddress) const
{
    const QString wanted = emailAddress.trimmed().toLower();
    for (const User &user : *this) {
        if (user.properties().emailAddress().trimmed().toLower() == wanted)
            return user;
    }
    return User();
}

UserList UserList::uniqueByUserId() const
{
    QMap<qint64, User> byId;
    for (const User &user : *this)
        byId.insert(user.userId(), user);
    return UserList(byId.values());
}

UserList UserList::filterByIsAdmin(bool isAdmin) const
{
    UserList result;
    for (const User &user : *this) {
        if (user.isAdmin() == isAdmin)
            result.append(user);
    }
    return result;
}

UserList UserList::filterByUserIds(const QVector<qint64> &userIds) const
{
    UserList result;
    for (const User &user : *this) {
        if (userIds.contains(user.userId()))
            result.append(user);
    }
    return result;
}

QVector<qint64> UserList::userIds() const
{
    QVector<qint64> ids;
    ids.reserve(size());
    for (const User &user : *this)
        ids.append(user.userId());
    return ids;
}

void UserList::removePasswordHashes()
{
    for (User &user : *this)
        user = user.isNull() ? User() : withProperties(user, QString(), user.properties());
}

void UserList::hidePersonalDetails(const QVector<qint64> &visibleUserIds)
{
    for (User &user : *this) {
        if (visibleUserIds.contains(user.userId()))
            continue;
        if (user.isNull()) {
            user = User();
            continue;
        }
        UserProperties hidden = user.properties();
        hidden.setTitle(QString());
        hidden.setFirstName(QString());
        hidden.setMiddleName(QString());
        hidden.setLastName(QString());
        hidden.setNickname(QString());
        hidden.setJobTitle(QString());
        hidden.setJobDepartment(QString());
        hidden.setJobDescription(QString());
        hidden.setDateOfBirth(QDate());
        hidden.setPhoneNumbers(QStringList());
        hidden.setSocialProfileUrls(QStringList());
        hidden.setPostalAddresses(QStringList());
        hidden.setEmailAddress(QString());
        user = withProperties(user, user.passwordHash(), hidden);
    }
}

QString UserList::toString() const
{
    return EntityText::list(QStringLiteral("UserList"), *this);
}
