/*
 * Renders a search entry as one line of text for reading and comparing, nesting each attribute's
 * own toString.
 */
#include "ldap/ldap_search_result_entry.h"

#include <QStringList>

QString LdapSearchResultEntry::toString() const
{
    if (m_isNull)
        return QStringLiteral("LdapSearchResultEntry[Null]");
    QStringList attributes;
    for (const LdapAttribute &attribute : m_attributes)
        attributes.append(attribute.toString());
    // One arg call fills both places, so percent signs in directory data stay as they are.
    return QStringLiteral("LdapSearchResultEntry[objectName=%1, attributes=(%2)]")
        .arg(m_objectName, attributes.join(QStringLiteral(", ")));
}
