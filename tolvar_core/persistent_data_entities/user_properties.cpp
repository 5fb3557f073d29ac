#include "persistent_data_entities/user_properties.h"

#include "persistent_data_entities/entity_text.h"
#include "persistent_data_entities/property_blob.h"
#include "persistent_data_entities/user_property_key.h"
#include "vudov_core/arg_map.h"
#include "vudov_core/to_string_builder.h"

QString UserProperties::emailAddress() const
{
    return m_emailAddresses.value(0);
}

void UserProperties::setEmailAddress(const QString &address)
{
    m_emailAddresses = QStringList {address};
}

QByteArray UserProperties::toByteArray() const
{
    ArgMap map;
    map.setString(UserPropertyKey::Title, m_title);
    map.setString(UserPropertyKey::FirstName, m_firstName);
    map.setString(UserPropertyKey::MiddleName, m_middleName);
    map.setString(UserPropertyKey::LastName, m_lastName);
    map.setString(UserPropertyKey::Nickname, m_nickname);
    map.setInt32(UserPropertyKey::DateOfBirth, PropertyBlob::dateToInt32(m_dateOfBirth));
    map.setString(UserPropertyKey::JobTitle, m_jobTitle);
    map.setString(UserPropertyKey::JobDepartment, m_jobDepartment);
    map.setString(UserPropertyKey::JobDescription, m_jobDescription);
    map.setStringList(UserPropertyKey::PhoneNumbers, m_phoneNumbers);
    map.setStringList(UserPropertyKey::EmailAddresses, m_emailAddresses);
    map.setStringList(UserPropertyKey::SocialProfileUrls, m_socialProfileUrls);
    map.setStringList(UserPropertyKey::PostalAddresses, m_postalAddresses);
    map.setByteArray(UserPropertyKey::PersonalGlobalPermissions, m_personalGlobalPermissions.toByteArray());
    map.setBool(UserPropertyKey::IsUserForcedToChangeItsPassword, m_isUserForcedToChangeItsPassword);
    map.setBool(UserPropertyKey::IsUserFromDirectoryServer, m_isUserFromDirectoryServer);
    return map.toByteArray();
}

UserProperties UserProperties::fromByteArray(const QByteArray &bytes)
{
    UserProperties result;
    ArgMap map;
    if (!ArgMap::fromByteArray(bytes, &map))
        return result;
    result.m_title = map.getString(UserPropertyKey::Title, QString());
    result.m_firstName = map.getString(UserPropertyKey::FirstName, QString());
    result.m_middleName = map.getString(UserPropertyKey::MiddleName, QString());
    result.m_lastName = map.getString(UserPropertyKey::LastName, QString());
    result.m_nickname = map.getString(UserPropertyKey::Nickname, QString());
    result.m_dateOfBirth =
        PropertyBlob::dateFromInt32(map.getInt32(UserPropertyKey::DateOfBirth, PropertyBlob::NullDate));
    result.m_jobTitle = map.getString(UserPropertyKey::JobTitle, QString());
    result.m_jobDepartment = map.getString(UserPropertyKey::JobDepartment, QString());
    result.m_jobDescription = map.getString(UserPropertyKey::JobDescription, QString());
    result.m_phoneNumbers = map.getStringList(UserPropertyKey::PhoneNumbers, QStringList());
    result.m_emailAddresses = map.getStringList(UserPropertyKey::EmailAddresses, QStringList());
    result.m_socialProfileUrls = map.getStringList(UserPropertyKey::SocialProfileUrls, QStringList());
    result.m_postalAddresses = map.getStringList(UserPropertyKey::PostalAddresses, QStringList());
    result.m_personalGlobalPermissions =
        GlobalPermissions::fromByteArray(map.getByteArray(UserPropertyKey::PersonalGlobalPermissions, QByteArray()));
    result.m_isUserForcedToChangeItsPassword = map.getBool(UserPropertyKey::IsUserForcedToChangeItsPassword, false);
    result.m_isUserFromDirectoryServer = map.getBool(UserPropertyKey::IsUserFromDirectoryServer, false);
    return result;
}

QString UserProperties::toString() const
{
    ToStringBuilder builder(VUDOV_SHORT_CLASS_NAME);
    builder.addString(QStringLiteral("m_title"), m_title);
    builder.addString(QStringLiteral("m_firstName"), m_firstName);
    builder.addString(QStringLiteral("m_middleName"), m_middleName);
    builder.addString(QStringLiteral("m_lastName"), m_lastName);
    builder.addString(QStringLiteral("m_nickname"), m_nickname);
    builder.addString(QStringLiteral("m_dateOfBirth.toString()"), m_dateOfBirth.toString(Qt::TextDate));
    builder.addString(QStringLiteral("m_jobTitle"), m_jobTitle);
    builder.addString(QStringLiteral("m_jobDepartment"), m_jobDepartment);
    builder.addString(QStringLiteral("m_jobDescription"), m_jobDescription);
    builder.addString(QStringLiteral("m_phoneNumbers"), EntityText::stringList(m_phoneNumbers));
    builder.addString(QStringLiteral("m_emailAddresses"), EntityText::stringList(m_emailAddresses));
    builder.addString(QStringLiteral("m_socialProfileUrls"), EntityText::stringList(m_socialProfileUrls));
    builder.addString(QStringLiteral("m_postalAddresses"), EntityText::stringList(m_postalAddresses));
    builder.addString(QStringLiteral("m_personalGlobalPermissions.toString()"), m_personalGlobalPermissions.toString());
    builder.addBool(QStringLiteral("m_isUserForcedToChangeItsPassword"), m_isUserForcedToChangeItsPassword);
    builder.addBool(QStringLiteral("m_isUserFromDirectoryServer"), m_isUserFromDirectoryServer);
    return builder.toString();
}

bool operator==(const UserProperties &a, const UserProperties &b)
{
    return a.m_title == b.m_title && a.m_firstName == b.m_firstName && a.m_middleName == b.m_middleName
           && a.m_lastName == b.m_lastName && a.m_nickname == b.m_nickname && a.m_dateOfBirth == b.m_dateOfBirth
           && a.m_jobTitle == b.m_jobTitle && a.m_jobDepartment == b.m_jobDepartment
           && a.m_jobDescription == b.m_jobDescription && a.m_phoneNumbers == b.m_phoneNumbers
           && a.m_emailAddresses == b.m_emailAddresses && a.m_socialProfileUrls == b.m_socialProfileUrls
           && a.m_postalAddresses == b.m_postalAddresses
           && a.m_personalGlobalPermissions == b.m_personalGlobalPermissions
           && a.m_isUserForcedToChangeItsPassword == b.m_isUserForcedToChangeItsPassword
           && a.m_isUserFromDirectoryServer == b.m_isUserFromDirectoryServer;
}
