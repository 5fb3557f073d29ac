#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The outcome of a self-registration; one signed byte on the wire.
class UserSelfRegistrationError {
    Q_GADGET

public:
    enum Value : qint8 {
        NoError = 0,
        UserSelfRegistrationDisabled = 1,
        InvalidUserName = 2,
        InvalidPassword = 3,
        EmailAddressVerificationFailed = 4,
        CannotCreateUserInDatabase = 5,
        UnspecifiedError = 6,
    };
    Q_ENUM(Value)

    constexpr UserSelfRegistrationError(Value value = NoError)
        : m_value(value)
    {
    }

    qint8 value() const { return m_value; }

    // A number outside the table logs "Unhandled case:" and gives UnspecifiedError.
    static UserSelfRegistrationError fromInt(int intValue);
    // The enumerator's name; a stored number outside the table logs
    // "Unexpected m_value:" and gives the number.
    QString name() const;

    friend bool operator==(UserSelfRegistrationError a, UserSelfRegistrationError b) { return a.m_value == b.m_value; }
    friend bool operator!=(UserSelfRegistrationError a, UserSelfRegistrationError b) { return a.m_value != b.m_value; }

private:
    Value m_value;
};
