#pragma once

#include <QList>
#include <QString>

#include "ldap/ldap_attribute.h"

namespace tolvar_server_core_impl {

// LDAP attribute names ignore ASCII case, and directories answer in their
// schema's spelling whatever was asked ("uid" for "UID"). Other characters
// must match exactly.
inline bool isSameAttributeName(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        ushort x = a.at(i).unicode();
        ushort y = b.at(i).unicode();
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return false;
    }
    return true;
}

// The first attribute of that name; the null attribute when there is none.
inline LdapAttribute findAttribute(const QList<LdapAttribute> &attributes, const QString &name)
{
    for (const LdapAttribute &attribute : attributes) {
        if (isSameAttributeName(attribute.name(), name))
            return attribute;
    }
    return LdapAttribute();
}

} // namespace tolvar_server_core_impl
