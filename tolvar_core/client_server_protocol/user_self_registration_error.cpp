/*
 * Converts between numbers, enumerators and names through Qt's meta-object data for the enum, so a
 * new enumerator under Q_ENUM needs no change here.
 */
#include "client_server_protocol/user_self_registration_error.h"

#include <QMetaEnum>
#include <QtDebug>

namespace {

const char *keyOf(int value)
{
    // valueToKey returns null for a number without an enumerator, and both callers use that as
    // their range check.
    return QMetaEnum::fromType<UserSelfRegistrationError::Value>().valueToKey(value);
}

} // namespace

UserSelfRegistrationError UserSelfRegistrationError::fromInt(int intValue)
{
    // The full int is checked before the cast to one byte; 256 would otherwise wrap to 0 and read
    // as NoError.
    if (keyOf(intValue))
        return Value(intValue);
    qCritical() << "Unhandled case:" << intValue;
    return UnspecifiedError;
}

QString UserSelfRegistrationError::name() const
{
    if (const char *key = keyOf(m_value))
        return QString::fromLatin1(key);
    qCritical() << "Unexpected m_value:" << int(m_value);
    return QString::number(m_value);
}
