#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ldap/ldap_attribute.h"
#include "persistent_data_entities/directory_field_mapping.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_properties.h"

class Engine;

// Turns one directory entry into a local user with its profile and picture,
// created or updated through the engine. Built for one user and used at once.
class DirectoryServerUserSynchronizerUtil {
public:
    // passwordHash is a stored form (PasswordHash): it is stored as it is.
    // The field mapping is read here, once for the user.
    DirectoryServerUserSynchronizerUtil(Engine *engine, const QString &userName, const QString &passwordHash,
                                        const QList<LdapAttribute> &ldapAttributes);
    // With the stored user (null when there is none) and the mapping the
    // caller read just before: a pass over many entries reads every user and
    // the mapping once.
    DirectoryServerUserSynchronizerUtil(Engine *engine, const User &storedUser, const QString &userName,
                                        const QString &passwordHash, const QList<LdapAttribute> &ldapAttributes,
                                        const DirectoryFieldMapping &fieldMapping);

    // False, after a warning, when the user name is not acceptable; then
    // nothing is written.
    bool sync();

    // Writes only what differs from the stored user.
    void createOrUpdateUser();
    // Sets the entry's picture, or deletes the stored one when the entry has
    // none; writes nothing when the stored picture already is the entry's.
    void createOrUpdateUserPicture();
    // The stored user's profile (the defaults for a new user) with every
    // mapped field taken from the entry; a mapped attribute the entry lacks
    // clears its field.
    UserProperties userProperties() const;
    // The entry's first attribute of that name, ignoring ASCII case; the null
    // attribute when there is none.
    LdapAttribute ldapAttribute(const QString &name) const;

    // The user-name attribute, then every mapped name in key order; a name
    // mapped twice comes twice.
    static QStringList ldapAttributeNames(Engine *engine);

private:
    UserProperties userPropertiesFrom(const User &stored) const;
    // The first value of the mapped attribute; empty when the entry lacks it.
    LdapAttributeValue firstValue(const QString &attributeName) const;

    Engine *m_engine;
    QString m_userName;
    QString m_passwordHash;
    QList<LdapAttribute> m_ldapAttributes;
    DirectoryFieldMapping m_fieldMapping;
    bool m_isStoredUserKnown = false;
    User m_storedUser;
    // Known once createOrUpdateUser ran, so the picture needs no lookup.
    qint64 m_userId = -1;
};
