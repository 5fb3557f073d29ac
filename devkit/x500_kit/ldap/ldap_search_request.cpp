/*
 * Stores the parts of a search request as given, except for the two limits, which are clamped.
 */
#include "ldap/ldap_search_request.h"

#include <QtGlobal>

// A negative limit becomes 0, LDAP's "no limit": -1 is stored as 0, 500 stays 500. The filter is
// shared with the caller, not cloned.
LdapSearchRequest::LdapSearchRequest(const QString &baseDn, Scope scope, DerefAliases derefAliases, int sizeLimit,
                                     int timeLimit, bool typesOnly, const QSharedPointer<LdapSearchFilter> &filter,
                                     const QStringList &attributes)
    : m_baseDn(baseDn)
    , m_scope(scope)
    , m_derefAliases(derefAliases)
    , m_sizeLimit(qMax(sizeLimit, 0))
    , m_timeLimit(qMax(timeLimit, 0))
    , m_typesOnly(typesOnly)
    , m_filter(filter)
    , m_attributes(attributes)
{
}
