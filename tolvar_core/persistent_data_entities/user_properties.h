#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include "persistent_data_entities/global_permissions.h"

// A user's profile: names, job, contact lists, personal permission overrides
// and two account flags. Stored and sent as one property blob whose keys are
// the numbers of UserPropertyKey.
class UserProperties {
public:
    const QString &title() const { return m_title; }
    const QString &firstName() const { return m_firstName; }
    const QString &middleName() const { return m_middleName; }
    const QString &lastName() const { return m_lastName; }
    const QString &nickname() const { return m_nickname; }
    const QDate &dateOfBirth() const { return m_dateOfBirth; }
    const QString &jobTitle() const { return m_jobTitle; }
    const QString &jobDepartment() const { return m_jobDepartment; }
    const QString &jobDescription() const { return m_jobDescription; }
    const QStringList &phoneNumbers() const { return m_phoneNumbers; }
    const QStringList &emailAddresses() const { return m_emailAddresses; }
    const QStringList &socialProfileUrls() const { return m_socialProfileUrls; }
    const QStringList &postalAddresses() const { return m_postalAddresses; }
    const GlobalPermissions &personalGlobalPermissions() const { return m_personalGlobalPermissions; }
    bool isUserForcedToChangeItsPassword() const { return m_isUserForcedToChangeItsPassword; }
    bool isUserFromDirectoryServer() const { return m_isUserFromDirectoryServer; }

    void setTitle(const QString &title) { m_title = title; }
    void setFirstName(const QString &firstName) { m_firstName = firstName; }
    void setMiddleName(const QString &middleName) { m_middleName = middleName; }
    void setLastName(const QString &lastName) { m_lastName = lastName; }
    void setNickname(const QString &nickname) { m_nickname = nickname; }
    void setDateOfBirth(const QDate &dateOfBirth) { m_dateOfBirth = dateOfBirth; }
    void setJobTitle(const QString &jobTitle) { m_jobTitle = jobTitle; }
    void setJobDepartment(const QString &jobDepartment) { m_jobDepartment = jobDepartment; }
    void setJobDescription(const QString &jobDescription) { m_jobDescription = jobDescription; }
    void setPhoneNumbers(const QStringList &phoneNumbers) { m_phoneNumbers = phoneNumbers; }
    void setEmailAddresses(const QStringList &emailAddresses) { m_emailAddresses = emailAddresses; }
    void setSocialProfileUrls(const QStringList &socialProfileUrls) { m_socialProfileUrls = socialProfileUrls; }
    void setPostalAddresses(const QStringList &postalAddresses) { m_postalAddresses = postalAddresses; }
    void setPersonalGlobalPermissions(const GlobalPermissions &personalGlobalPermissions)
    {
        m_personalGlobalPermissions = personalGlobalPermissions;
    }
    void setIsUserForcedToChangeItsPassword(bool isUserForcedToChangeItsPassword)
    {
        m_isUserForcedToChangeItsPassword = isUserForcedToChangeItsPassword;
    }
    void setIsUserFromDirectoryServer(bool isUserFromDirectoryServer)
    {
        m_isUserFromDirectoryServer = isUserFromDirectoryServer;
    }

    // The first e-mail address; empty when there is none.
    QString emailAddress() const;
    // Replaces the list by exactly this one entry, an empty one included.
    void setEmailAddress(const QString &address);

    QByteArray toByteArray() const;
    // The default profile when the bytes do not parse.
    static UserProperties fromByteArray(const QByteArray &bytes);

    QString toString() const;

    friend bool operator==(const UserProperties &a, const UserProperties &b);
    friend bool operator!=(const UserProperties &a, const UserProperties &b) { return !(a == b); }

private:
    QString m_title;
    QString m_firstName;
    QString m_middleName;
    QString m_lastName;
    QString m_nickname;
    QDate m_dateOfBirth;
    QString m_jobTitle;
    QString m_jobDepartment;
    QString m_jobDescription;
    QStringList m_phoneNumbers;
    QStringList m_emailAddresses;
    QStringList m_socialProfileUrls;
    QStringList m_postalAddresses;
    GlobalPermissions m_personalGlobalPermissions;
    bool m_isUserForcedToChangeItsPassword = false;
    bool m_isUserFromDirectoryServer = false;
};
