/*
 * Joins the abstract client to its implementation, so callers need only the interface.
 */
#include "ldap/ldap_client.h"

#include "ldap/impl/ldap_client_impl.h"

LdapClient *LdapClient::create(QObject *parent, int connectTimeoutMs)
{
    return new ldap_impl::LDAPClientImpl(parent, connectTimeoutMs);
}
