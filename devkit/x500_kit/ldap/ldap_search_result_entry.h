#pragma once

#include <QList>
#include <QString>

#include "ldap/ldap_attribute.h"

// One entry a search returned: its DN and attributes.
class LdapSearchResultEntry {
public:
    // Null, empty and without attributes.
    LdapSearchResultEntry() = default;
    LdapSearchResultEntry(const QString &objectName, const QList<LdapAttribute> &attributes)
        : m_isNull(false)
        , m_objectName(objectName)
        , m_attributes(attributes)
    {
    }

    bool isNull() const { return m_isNull; }
    QString objectName() const { return m_objectName; }
    QList<LdapAttribute> attributes() const { return m_attributes; }

    // "LdapSearchResultEntry[objectName=..., attributes=(LdapAttribute[...], ...)]".
    QString toString() const;

private:
    bool m_isNull = true;
    QString m_objectName;
    QList<LdapAttribute> m_attributes;
};
