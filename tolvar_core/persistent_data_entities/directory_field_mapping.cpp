/*
 * Keeps the table that tells which directory attribute feeds which profile field. Every mapping
 * starts from the constructor's fixed set of keys with empty names, and defaultMapping() and
 * fromByteArray() then fill in names through insert(). toByteArray() writes the table as
 * alternating keys and names, the order in which fromByteArray() reads them back.
 */
#include "persistent_data_entities/directory_field_mapping.h"

#include <QDebug>
#include <QStringList>

#include "vudov_core/arg_list.h"
#include "vudov_core/arg_reader.h"
#include "vudov_core/to_string_builder.h"

DirectoryFieldMapping::DirectoryFieldMapping()
{
    static const UserPropertyKey::Value mappable[] = {
        UserPropertyKey::Title,           UserPropertyKey::FirstName,      UserPropertyKey::MiddleName,
        UserPropertyKey::LastName,        UserPropertyKey::Nickname,       UserPropertyKey::DateOfBirth,
        UserPropertyKey::JobTitle,        UserPropertyKey::JobDepartment,  UserPropertyKey::JobDescription,
        UserPropertyKey::PhoneNumbers,    UserPropertyKey::EmailAddresses, UserPropertyKey::SocialProfileUrls,
        UserPropertyKey::PostalAddresses, UserPropertyKey::UserAvatar,
    };
    for (const UserPropertyKey::Value key : mappable)
        m_attributeNames.insert(key, QString());
}

DirectoryFieldMapping DirectoryFieldMapping::defaultMapping()
{
    // Ten of the fourteen keys get a name. Title, DateOfBirth, JobDescription and
    // SocialProfileUrls keep the empty one and so are not taken from the directory.
    DirectoryFieldMapping mapping;
    mapping.insert(UserPropertyKey::FirstName, QStringLiteral("givenName"));
    mapping.insert(UserPropertyKey::MiddleName, QStringLiteral("initials"));
    mapping.insert(UserPropertyKey::LastName, QStringLiteral("sn"));
    mapping.insert(UserPropertyKey::Nickname, QStringLiteral("displayName"));
    mapping.insert(UserPropertyKey::JobTitle, QStringLiteral("title"));
    mapping.insert(UserPropertyKey::JobDepartment, QStringLiteral("department"));
    mapping.insert(UserPropertyKey::PhoneNumbers, QStringLiteral("telephoneNumber"));
    mapping.insert(UserPropertyKey::EmailAddresses, QStringLiteral("mail"));
    mapping.insert(UserPropertyKey::PostalAddresses, QStringLiteral("streetAddress"));
    mapping.insert(UserPropertyKey::UserAvatar, QStringLiteral("thumbnailPhoto"));
    return mapping;
}

void DirectoryFieldMapping::insert(UserPropertyKey key, const QString &attributeName)
{
    // Replaces the name of a key that is already present, so the last call for a key wins.
    m_attributeNames.insert(key.value(), attributeName);
}

QString DirectoryFieldMapping::attributeName(UserPropertyKey key) const
{
    // An absent key and a key with an empty name give the same result here, although operator==
    // tells such mappings apart.
    return m_attributeNames.value(key.value());
}

QByteArray DirectoryFieldMapping::toByteArray() const
{
    ArgList args;
    // Unmapped keys are written too, with their empty names: an untouched mapping gives 14 pairs,
    // or 28 arguments.
    for (auto it = m_attributeNames.cbegin(); it != m_attributeNames.cend(); ++it) {
        args.appendInt16(it.key());
        args.appendString(it.value());
    }
    return args.toByteArray();
}

DirectoryFieldMapping DirectoryFieldMapping::fromByteArray(const QByteArray &bytes)
{
    // Starting from the full key set means that a key missing from the bytes is still present
    // afterwards, with an empty name.
    DirectoryFieldMapping mapping;
    ArgReader reader(bytes);
    while (reader.hasNext()) {
        const UserPropertyKey key = UserPropertyKey::fromInt(reader.readInt16());
        const QString attributeName = reader.readString();
        // Checked after both reads, so that a pair cut off after its key is not stored with a
        // meaningless name.
        if (!reader.hasError())
            mapping.insert(key, attributeName);
    }
    // One bad read discards the whole mapping, including the pairs read before it; a half-filled
    // mapping is never returned.
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return DirectoryFieldMapping();
    }
    return mapping;
}

QString DirectoryFieldMapping::toString() const
{
    QStringList entries;
    // The map holds bare numbers, so each is turned back into a UserPropertyKey to print its name.
    for (auto it = m_attributeNames.cbegin(); it != m_attributeNames.cend(); ++it)
        entries << UserPropertyKey(UserPropertyKey::Value(it.key())).name() + QLatin1Char('=') + it.value();
    return VUDOV_SHORT_CLASS_NAME + QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
}
