#include "persistent_data_entities/user_property_key.h"

#include <QDebug>

namespace {

const char *const kNames[] = {
    "Undefined",
    "Title",
    "FirstName",
    "MiddleName",
    "LastName",
    "Nickname",
    "DateOfBirth",
    "JobTitle",
    "JobDepartment",
    "JobDescription",
    "PhoneNumbers",
    "EmailAddresses",
    "SocialProfileUrls",
    "PostalAddresses",
    "PersonalGlobalPermissions",
    "IsUserForcedToChangeItsPassword",
    "IsUserFromDirectoryServer",
    "UserAvatar",
};
constexpr int kCount = int(sizeof(kNames) / sizeof(kNames[0]));
static_assert(kCount == UserPropertyKey::UserAvatar + 1, "one name per value");

} // namespace

UserPropertyKey UserPropertyKey::fromInt(int intValue)
{
    if (intValue >= 0 && intValue < kCount)
        return UserPropertyKey(Value(intValue));
    qCritical() << "Unexpected intValue:" << intValue;
    return UserPropertyKey(Undefined);
}

QString UserPropertyKey::name() const
{
    if (m_value >= 0 && m_value < kCount)
        return QLatin1String(kNames[m_value]);
    qCritical() << "Unexpected m_value:" << int(m_value);
    return QString::number(m_value);
}

const QVector<UserPropertyKey> &UserPropertyKey::values()
{
    static const QVector<UserPropertyKey> all = [] {
        QVector<UserPropertyKey> result;
        for (int i = 0; i < kCount; ++i)
            result << UserPropertyKey(Value(i));
        return result;
    }();
    return all;
}
