/*
 * Checks and names login status numbers through Qt's meta-object data, so a new enumerator needs
 * no change here.
 */
#include "client_server_protocol/login_response_status.h"

#include <QMetaEnum>
#include <QtDebug>

namespace {

// Gives null for a number without an enumerator, such as 7; both callers branch on that.
const char *keyOf(int value)
{
    return QMetaEnum::fromType<LoginResponseStatus::Value>().valueToKey(value);
}

} // namespace

LoginResponseStatus LoginResponseStatus::fromInt(int intValue)
{
    if (keyOf(intValue))
        return Value(intValue);
    qCritical() << "Unexpected value:" << intValue;
    return UnknownError;
}

QString LoginResponseStatus::name() const
{
    if (const char *key = keyOf(m_value))
        return QString::fromLatin1(key);
    qCritical() << "Unexpected m_value:" << int(m_value);
    return QString::number(m_value);
}
