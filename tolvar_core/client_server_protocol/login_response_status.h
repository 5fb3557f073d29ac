#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The outcome of a login; one signed byte on the wire. 7 is not a value.
class LoginResponseStatus {
    Q_GADGET

public:
    enum Value : qint8 {
        Success = 0,
        NoSuchUserError = 1,
        InvalidPasswordError = 2,
        UnknownError = 3,
        AccountIsNotActiveError = 4,
        DirectoryServerInvalidCredentialsError = 5,
        DirectoryServerUnavailableError = 6,
        DirectoryServerMisconfigurationError = 8,
        DirectoryServerDuplicateUsersError = 9,
        DirectoryServerUserSearchError = 10,
        DirectoryServerUnsupportedUserNameError = 11,
    };
    Q_ENUM(Value)

    // A status nobody set reads as a failure, never as a success.
    constexpr LoginResponseStatus(Value value = UnknownError)
        : m_value(value)
    {
    }

    qint8 value() const { return m_value; }

    // A number outside the table logs "Unexpected value:" and gives UnknownError.
    static LoginResponseStatus fromInt(int intValue);
    // The enumerator's name; a stored number outside the table logs
    // "Unexpected m_value:" and gives the number.
    QString name() const;

    friend bool operator==(LoginResponseStatus a, LoginResponseStatus b) { return a.m_value == b.m_value; }
    friend bool operator!=(LoginResponseStatus a, LoginResponseStatus b) { return a.m_value != b.m_value; }

private:
    Value m_value;
};
