/*
 * Checks and names result codes through the enum's Qt meta-object, so the enumerator list is the
 * single source for both. Numbers enter through fromInt, and the toString methods build their text
 * on name().
 */
#include "ldap/ldap_result.h"

#include <QDebug>
#include <QMetaEnum>

namespace {

const QMetaEnum &valueEnum()
{
    // Looked up on first use and shared by later calls.
    static const QMetaEnum metaEnum = QMetaEnum::fromType<LdapResultCode::Value>();
    return metaEnum;
}

} // namespace

bool LdapResultCode::fromInt(int value, LdapResultCode *out)
{
    // The range is tested before the narrowing to Value, where 305 would wrap to 49. A gap such as
    // 9 is in range but has no key, so it is refused too.
    if (value < 0 || value > 255 || valueEnum().valueToKey(value) == nullptr) {
        qCritical().noquote() << QStringLiteral("Unexpected value:") << value;
        return false;
    }
    *out = LdapResultCode(Value(value));
    return true;
}

QString LdapResultCode::name() const
{
    const char *key = valueEnum().valueToKey(m_value);
    // Reached when a Value was cast from a number without an enumerator, as the constructor does
    // not check; the digits then stand in for the name.
    if (key == nullptr) {
        qCritical().noquote() << QStringLiteral("Unexpected m_value:") << int(m_value);
        return QString::number(int(m_value));
    }
    return QString::fromLatin1(key);
}

QString LdapResultCode::toString() const
{
    return QStringLiteral("%1 (%2)").arg(name()).arg(int(m_value));
}

QString LdapResult::toString() const
{
    return QStringLiteral("m_code=%1, m_dn=%2, m_diagnosticMessage=%3")
        .arg(m_code.toString(), m_dn, m_diagnosticMessage);
}
