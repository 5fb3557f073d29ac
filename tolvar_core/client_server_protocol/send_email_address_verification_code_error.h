#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The outcome of mailing a verification code; one signed byte on the wire.
class SendEmailAddressVerificationCodeError {
    Q_GADGET

public:
    enum Value : qint8 {
        NoError = 0,
        UserSelfRegistrationDisabled = 1,
        EmailAddressVerificationDisabled = 2,
        UsernameIsAlreadyInUse = 3,
        EmailAddressIsAlreadyInUse = 4,
        InvalidSmtpServerOptions = 5,
        EmailSendingError = 6,
        TimedOut = 7,
        UnspecifiedError = 8,
    };
    Q_ENUM(Value)

    constexpr SendEmailAddressVerificationCodeError(Value value = NoError)
        : m_value(value)
    {
    }

    qint8 value() const { return m_value; }

    // A number outside the table logs "Unhandled case:" and gives UnspecifiedError.
    static SendEmailAddressVerificationCodeError fromInt(int intValue);
    // The enumerator's name; a stored number outside the table logs
    // "Unexpected m_value:" and gives the number.
    QString name() const;

    friend bool operator==(SendEmailAddressVerificationCodeError a, SendEmailAddressVerificationCodeError b)
    {
        return a.m_value == b.m_value;
    }
    friend bool operator!=(SendEmailAddressVerificationCodeError a, SendEmailAddressVerificationCodeError b)
    {
        return a.m_value != b.m_value;
    }

private:
    Value m_value;
};
