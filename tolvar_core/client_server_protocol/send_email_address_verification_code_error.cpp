/*
 * Converts numbers to mailing outcomes and outcomes to names; a null key from the enum's
 * meta-object marks a number outside the table.
 */
#include "client_server_protocol/send_email_address_verification_code_error.h"

#include <QMetaEnum>
#include <QtDebug>

namespace {

const char *keyOf(int value)
{
    return QMetaEnum::fromType<SendEmailAddressVerificationCodeError::Value>().valueToKey(value);
}

} // namespace

SendEmailAddressVerificationCodeError SendEmailAddressVerificationCodeError::fromInt(int intValue)
{
    // The test sees the full int before it narrows to qint8: 256 is refused instead of turning
    // into 0, NoError.
    if (keyOf(intValue))
        return Value(intValue);
    qCritical() << "Unhandled case:" << intValue;
    return UnspecifiedError;
}

QString SendEmailAddressVerificationCodeError::name() const
{
    if (const char *key = keyOf(m_value))
        return QString::fromLatin1(key);
    qCritical() << "Unexpected m_value:" << int(m_value);
    return QString::number(m_value);
}
