#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include "ldap/ldap_attribute.h"
#include "ldap/ldap_result.h"
#include "ldap/ldap_search_request.h"
#include "ldap/ldap_search_result_entry.h"

class LdapSearchResults;
class LdapOperationResult;

// An LDAP v3 client over TCP, or TLS from the first octet. Every call
// returns at once; progress arrives as stateChanged, after which listeners
// read state(). A call in the wrong state does nothing and gives nullptr.
// Lives on the thread that created it.
class LdapClient : public QObject {
    Q_OBJECT
public:
    enum State { Disconnected = 0, Connected = 1, Bound = 2, BindFailed = 3, Error = 4 };
    Q_ENUM(State)

    // Bounds host lookup and TCP connection set-up; not the TLS handshake.
    static constexpr int DefaultConnectTimeoutMs = 15000;

    // The caller owns the client through parent.
    static LdapClient *create(QObject *parent, int connectTimeoutMs = DefaultConnectTimeoutMs);

    // Only in Disconnected. TLS verifies the directory's certificate against
    // QSslConfiguration::defaultConfiguration() and never ignores an error.
    virtual void connect(const QString &host, quint16 port, bool useSsl) = 0;
    // Only in Connected; ends in Bound or BindFailed. An empty password is
    // refused (it would be an unauthenticated bind): nothing is sent and the
    // state becomes BindFailed.
    virtual void bind(const QString &dn, const QString &password) = 0;
    // Only in Bound; back to Connected.
    virtual void unbind() = 0;
    // The rest only in Bound; the result objects are children of the client.
    virtual LdapSearchResults *search(const LdapSearchRequest &request) = 0;
    virtual LdapOperationResult *add(const QString &dn, const QList<LdapAttribute> &attributes) = 0;
    virtual LdapOperationResult *deleteEntry(const QString &dn) = 0;
    virtual LdapOperationResult *compare(const QString &dn, const QString &attributeDesc,
                                         const QByteArray &assertionValue) = 0;
    // An empty newSuperior keeps the entry under its parent.
    virtual LdapOperationResult *modifyDN(const QString &dn, const QString &newRdn, bool deleteOldRdn,
                                          const QString &newSuperior) = 0;
    virtual LdapOperationResult *modify(const QString &dn, const QList<LdapModifyOption> &changes) = 0;
    virtual State state() const = 0;

signals:
    void stateChanged();

protected:
    explicit LdapClient(QObject *parent)
        : QObject(parent)
    {
    }
};

// The entries of one search, in arrival order. Failed when the client drops
// to Disconnected, BindFailed or Error first, or when the directory ends the
// search with an error (keeping what arrived).
class LdapSearchResults : public QObject {
    Q_OBJECT
public:
    enum State { InProgress = 0, Finished = 1, Failed = 2 };
    Q_ENUM(State)

    LdapSearchRequest request() const { return m_request; }

    virtual LdapClient *client() const = 0;
    virtual const State &state() const = 0;
    virtual const QList<LdapSearchResultEntry> &entries() const = 0;

signals:
    void stateChanged();

protected:
    LdapSearchResults(LdapClient *client, const LdapSearchRequest &request)
        : QObject(client)
        , m_request(request)
    {
    }

private:
    LdapSearchRequest m_request;
};

// The outcome of add, deleteEntry, compare, modifyDN or modify: Finished
// with the directory's result (compare: CompareTrue or CompareFalse), or
// Failed when the client drops first.
class LdapOperationResult : public QObject {
    Q_OBJECT
public:
    enum State { InProgress = 0, Finished = 1, Failed = 2 };
    Q_ENUM(State)

    virtual LdapClient *client() const = 0;
    virtual const State &state() const = 0;
    // The null result (code Other) until the response arrives.
    virtual const LdapResult &result() const = 0;

signals:
    void stateChanged();

protected:
    explicit LdapOperationResult(LdapClient *client)
        : QObject(client)
    {
    }
};
