/*
 * Converts attribute values between raw octets and text. Octets are what is stored; text is
 * derived on request and can lose data, so binary values should be read through toByteArray.
 */
#include "ldap/ldap_attribute.h"

QString LdapAttributeValue::toString() const
{
    if (m_value.isNull())
        return QString();
    // The octets 61 62 00 63 give "ab". Without a zero octet end is -1 and the whole value is
    // used; an empty but non-null value gives an empty, non-null string.
    const int end = m_value.indexOf('\0');
    return QString::fromUtf8(m_value.constData(), end < 0 ? m_value.size() : end);
}

LdapAttributeValues::LdapAttributeValues(const QList<QByteArray> &values)
{
    reserve(values.size());
    for (const QByteArray &value : values)
        append(LdapAttributeValue(value));
}

QList<QByteArray> LdapAttributeValues::toByteArrayList() const
{
    QList<QByteArray> out;
    out.reserve(size());
    for (const LdapAttributeValue &value : *this)
        out.append(value.toByteArray());
    return out;
}

QStringList LdapAttributeValues::toStringList() const
{
    QStringList out;
    out.reserve(size());
    for (const LdapAttributeValue &value : *this)
        out.append(value.toString());
    return out;
}

QString LdapAttribute::toString() const
{
    if (m_isNull)
        return QStringLiteral("LdapAttribute[Null]");
    // Both texts go in through one arg call, so a "%1" or "%2" inside a name or value is not
    // replaced in turn.
    return QStringLiteral("LdapAttribute[name=%1, values=(%2)]")
        .arg(m_name, m_values.toStringList().join(QStringLiteral(", ")));
}
