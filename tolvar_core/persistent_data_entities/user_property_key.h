#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <QtGlobal>

// Numbers the profile fields: the keys of the profile blob and of the
// directory field mapping. UserAvatar stands for the user's picture, which is
// not a profile field.
class UserPropertyKey {
    Q_GADGET

public:
    enum Value : qint16 {
        Undefined = 0,
        Title = 1,
        FirstName = 2,
        MiddleName = 3,
        LastName = 4,
        Nickname = 5,
        DateOfBirth = 6,
        JobTitle = 7,
        JobDepartment = 8,
        JobDescription = 9,
        PhoneNumbers = 10,
        EmailAddresses = 11,
        SocialProfileUrls = 12,
        PostalAddresses = 13,
        PersonalGlobalPermissions = 14,
        IsUserForcedToChangeItsPassword = 15,
        IsUserFromDirectoryServer = 16,
        UserAvatar = 17,
    };
    Q_ENUM(Value)

    UserPropertyKey(Value value = Undefined)
        : m_value(value)
    {
    }

    qint16 value() const { return m_value; }

    static UserPropertyKey fromInt(int intValue);
    QString name() const;
    // All eighteen values in ascending order, Undefined included.
    static const QVector<UserPropertyKey> &values();

    friend bool operator==(UserPropertyKey a, UserPropertyKey b) { return a.m_value == b.m_value; }
    friend bool operator!=(UserPropertyKey a, UserPropertyKey b) { return a.m_value != b.m_value; }

private:
    qint16 m_value;
};
