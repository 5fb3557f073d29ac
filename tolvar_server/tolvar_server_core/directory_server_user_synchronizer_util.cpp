/*
 * Writes one directory entry into the local user of the given name and into that user's picture.
 * sync() checks the name, then stores the user, then the picture, which needs the user id found or
 * assigned in the step before. The field mapping decides which properties the directory governs: a
 * mapped one follows the entry, an unmapped one keeps its stored value. Both steps compare with
 * what is stored first and write only a difference, so repeated passes over an unchanged entry
 * leave the engine alone.
 */
#include "tolvar_server_core/directory_server_user_synchronizer_util.h"

#include "engine/engine.h"
#include "engine/server_property_engine.h"
#include "engine/user_engine.h"
#include "engine/user_picture_engine.h"
#include "tolvar_server_core/impl/directory_attribute_names.h"
#include "vudov_core/user_name_input_validator.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>

namespace {

// ISO 8601, else RFC 2822, else the date part of an LDAP generalized time
// (19800131000000Z); invalid when none of them reads.
QDate dateFromDirectoryText(const QString &text)
{
    // 1980-01-31 is read by the first format and 31 Jan 1980 by the second; 19800131000000Z falls
    // through to its first eight characters, 19800131. Empty text stays invalid throughout.
    QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        date = QDate::fromString(text, Qt::RFC2822Date);
    if (!date.isValid())
        date = QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
    return date;
}

} // namespace

// Leaves the stored user unknown, so createOrUpdateUser() looks it up by name, and reads the
// mapping from the current options.
DirectoryServerUserSynchronizerUtil::DirectoryServerUserSynchronizerUtil(Engine *engine, const QString &userName,
                                                                         const QString &passwordHash,
                                                                         const QList<LdapAttribute> &ldapAttributes)
    : m_engine(engine)
    , m_userName(userName)
    , m_passwordHash(passwordHash)
    , m_ldapAttributes(ldapAttributes)
    , m_fieldMapping(engine->serverPropertyEngine()->directoryServerOptions().fieldMapping())
{
}

// Takes the caller's word for the stored user: a null one means that no such user exists, and it
// is created without a lookup. The caller must therefore pass what the engine holds now, as an
// update is built from this copy.
DirectoryServerUserSynchronizerUtil::DirectoryServerUserSynchronizerUtil(Engine *engine, const User &storedUser,
                                                                         const QString &userName,
                                                                         const QString &passwordHash,
                                                                         const QList<LdapAttribute> &ldapAttributes,
                                                                         const DirectoryFieldMapping &fieldMapping)
    : m_engine(engine)
    , m_userName(userName)
    , m_passwordHash(passwordHash)
    , m_ldapAttributes(ldapAttributes)
    , m_fieldMapping(fieldMapping)
    , m_isStoredUserKnown(true)
    , m_storedUser(storedUser)
{
}

bool DirectoryServerUserSynchronizerUtil::sync()
{
    // Comes before both writes, so a refused name leaves neither a user nor a picture behind.
    if (!UserNameInputValidator().validate(m_userName).isValid()) {
        qWarning().noquote() << "Can't synchronize User from Directory Server due to unsupported Tolvar user name "
                                "(validation failure), userName: "
                                    + m_userName;
        return false;
    }
    createOrUpdateUser();
    createOrUpdateUserPicture();
    return true;
}

void DirectoryServerUserSynchronizerUtil::createOrUpdateUser()
{
    UserEngine *users = m_engine->userEngine();
    const User stored = m_isStoredUserKnown ? m_storedUser : users->findUserByUserName(m_userName);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (stored.isNull()) {
        qInfo().noquote() << "Creating User from Directory Server, userName: " + m_userName;
        UserProperties properties = userPropertiesFrom(stored);
        // Set for new users only. An existing local user of the same name gets the mapped fields
        // but keeps its own flag, and so is not suspended when the entry disappears.
        properties.setIsUserFromDirectoryServer(true);
        // Kept in the member because the picture is stored under this id.
        m_userId = users->nextUserId();
        users->createUser(User(m_userId, m_userName, m_passwordHash, UserStatus::Active, false, properties, now, now));
        return;
    }
    m_userId = stored.userId();
    const UserProperties properties = userPropertiesFrom(stored);
    // Without this return each pass would rewrite every user with a new modification time, even
    // when nothing had changed.
    if (m_passwordHash == stored.passwordHash() && properties == stored.properties())
        return;
    // Status, administrator right and creation time stay as stored; the directory changes only the
    // password hash and the mapped properties.
    users->updateUser(User(stored.userId(), stored.userName(), m_passwordHash, stored.status(), stored.isAdmin(),
                           properties, stored.createdUtcMillis(), now));
}

void DirectoryServerUserSynchronizerUtil::createOrUpdateUserPicture()
{
    const QString attributeName = m_fieldMapping.attributeName(UserPropertyKey::UserAvatar);
    // With no attribute mapped to the avatar, pictures are not governed by the directory and a
    // stored one stays.
    if (attributeName.isEmpty())
        return;
    // A negative id counts as not known yet, and the user is then looked up by name.
    if (m_userId < 0) {
        const User user = m_engine->userEngine()->findUserByUserName(m_userName);
        if (user.isNull()) {
            qCritical().noquote() << "User not found, userName: " + m_userName;
            return;
        }
        m_userId = user.userId();
    }
    UserPictureEngine *pictures = m_engine->userPictureEngine();
    const QByteArray imageData = firstValue(attributeName).toByteArray();
    const UserPicture stored = pictures->findUserPictureByUserId(m_userId);
    if (!imageData.isEmpty()) {
        // Compares the image bytes, so an unchanged picture is not set again.
        if (!stored.isNull() && stored.imageData() == imageData)
            return;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        pictures->setUserPicture(UserPicture(m_userId, imageData, UserPictureProperties(), now, now));
        return;
    }
    // Only a stored picture is deleted: the engine announces every deletion,
    // and an entry without a picture must not announce one on every pass.
    if (!stored.isNull())
        pictures->deleteUserPictureByUserId(m_userId);
}

// Works out the properties a sync would give the user, from a fresh lookup, and writes nothing.
// For an unknown user it starts from default properties.
UserProperties DirectoryServerUserSynchronizerUtil::userProperties() const
{
    return userPropertiesFrom(m_engine->userEngine()->findUserByUserName(m_userName));
}

UserProperties DirectoryServerUserSynchronizerUtil::userPropertiesFrom(const User &stored) const
{
    // Starting from the stored properties keeps whatever the loop does not set, the directory flag
    // included.
    UserProperties properties = stored.isNull() ? UserProperties() : stored.properties();
    for (const UserPropertyKey key : UserPropertyKey::values()) {
        const QString attributeName = m_fieldMapping.attributeName(key);
        if (attributeName.isEmpty())
            continue;
        const LdapAttributeValues values = ldapAttribute(attributeName).values();
        // A mapped attribute that the entry lacks gives empty text, which replaces the stored
        // value: a job title removed from the directory is cleared here too.
        const QString text = values.isEmpty() ? QString() : values.first().toString();
        switch (key.value()) {
        case UserPropertyKey::Title:
            properties.setTitle(text);
            break;
        case UserPropertyKey::FirstName:
            properties.setFirstName(text);
            break;
        case UserPropertyKey::MiddleName:
            properties.setMiddleName(text);
            break;
        case UserPropertyKey::LastName:
            properties.setLastName(text);
            break;
        case UserPropertyKey::Nickname:
            properties.setNickname(text);
            break;
        case UserPropertyKey::DateOfBirth:
            // Missing or unreadable text gives an invalid date, which replaces the stored one.
            properties.setDateOfBirth(dateFromDirectoryText(text));
            break;
        case UserPropertyKey::JobTitle:
            properties.setJobTitle(text);
            break;
        case UserPropertyKey::JobDepartment:
            properties.setJobDepartment(text);
            break;
        case UserPropertyKey::JobDescription:
            properties.setJobDescription(text);
            break;
        case UserPropertyKey::PhoneNumbers:
            // Phone numbers, profile URLs and postal addresses take every value of the attribute;
            // the other properties, the e-mail address among them, take the first alone.
            properties.setPhoneNumbers(values.toStringList());
            break;
        case UserPropertyKey::EmailAddresses:
            properties.setEmailAddress(text);
            break;
        case UserPropertyKey::SocialProfileUrls:
            properties.setSocialProfileUrls(values.toStringList());
            break;
        case UserPropertyKey::PostalAddresses:
            properties.setPostalAddresses(values.toStringList());
            break;
        // Keys without a case change nothing here; the avatar is handled by
        // createOrUpdateUserPicture().
        default:
            break;
        }
    }
    return properties;
}

LdapAttribute DirectoryServerUserSynchronizerUtil::ldapAttribute(const QString &name) const
{
    return tolvar_server_core_impl::findAttribute(m_ldapAttributes, name);
}

QStringList DirectoryServerUserSynchronizerUtil::ldapAttributeNames(Engine *engine)
{
    const DirectoryServerOptions options = engine->serverPropertyEngine()->directoryServerOptions();
    // The user name attribute is always asked for, as entries are matched to users by it. Unmapped
    // keys add no name, and an attribute mapped to two keys is listed twice.
    QStringList names {options.attrNameForUserAuth()};
    for (const UserPropertyKey key : UserPropertyKey::values()) {
        const QString name = options.fieldMapping().attributeName(key);
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

LdapAttributeValue DirectoryServerUserSynchronizerUtil::firstValue(const QString &attributeName) const
{
    const LdapAttributeValues values = ldapAttribute(attributeName).values();
    // first() needs a non-empty list, so a missing attribute gives a default value instead.
    return values.isEmpty() ? LdapAttributeValue() : values.first();
}
