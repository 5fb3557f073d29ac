/*
 * Declares the concrete results behind the public search and operation interfaces, each tied to
 * one request by its message id. The client is both the signal source and the QObject parent, so a
 * result is deleted with the client at the latest. Accessors hand out references to members that
 * the private slots update.
 */
#pragma once

#include "ldap/impl/ldap_message.h"
#include "ldap/ldap_client.h"

namespace ldap_impl {

class LDAPClientImpl;

class LDAPSearchResultsImpl : public LdapSearchResults {
    Q_OBJECT
public:
    LDAPSearchResultsImpl(LDAPClientImpl *client, int messageId, const LdapSearchRequest &request);

    LdapClient *client() const override;
    // The reference follows later changes, so copy the value to compare before and after.
    const State &state() const override { return m_state; }
    // The list grows while the search runs; do not hold iterators into it across a return to the
    // event loop.
    const QList<LdapSearchResultEntry> &entries() const override { return m_entries; }
    int messageId() const { return m_messageId; }

private slots:
    void onClientStateChanged();
    void onNewLDAPMessage(const ldap_impl::LDAPMessage &message);

private:
    void setState(State state);

    LDAPClientImpl *m_client;
    State m_state = InProgress;
    int m_messageId;
    QList<LdapSearchResultEntry> m_entries;
};

class LDAPOperationResultImpl : public LdapOperationResult {
    Q_OBJECT
public:
    LDAPOperationResultImpl(LDAPClientImpl *client, int messageId);

    LdapClient *client() const override;
    const State &state() const override { return m_state; }
    // A drop of the client leaves this untouched, so isNull() tells a request that got no answer
    // from one the directory refused.
    const LdapResult &result() const override { return m_result; }
    int messageId() const { return m_messageId; }

private slots:
    void onClientStateChanged();
    void onNewLDAPMessage(const ldap_impl::LDAPMessage &message);

private:
    LDAPClientImpl *m_client;
    State m_state = InProgress;
    int m_messageId;
    LdapResult m_result;
};

} // namespace ldap_impl
