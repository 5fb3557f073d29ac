#pragma once

#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include "ldap/ldap_attribute.h"

// A search filter. Filters are built as values and written as BER
// structures, never parsed from text, so no input can change a filter's shape.
class LdapSearchFilter {
public:
    virtual ~LdapSearchFilter() = default;
    // The filter choice's context tag number.
    virtual int kind() const = 0;
};

class LdapSearchEqualityMatchFilter : public LdapSearchFilter {
public:
    static constexpr int Kind = 3;

    LdapSearchEqualityMatchFilter(const QString &attributeDesc, const LdapAttributeValue &assertionValue)
        : m_attributeDesc(attributeDesc)
        , m_assertionValue(assertionValue)
    {
    }

    int kind() const override { return Kind; }
    QString attributeDesc() const { return m_attributeDesc; }
    LdapAttributeValue assertionValue() const { return m_assertionValue; }

private:
    QString m_attributeDesc;
    LdapAttributeValue m_assertionValue;
};

class LdapSearchPresentFilter : public LdapSearchFilter {
public:
    static constexpr int Kind = 7;

    explicit LdapSearchPresentFilter(const QString &attributeDesc)
        : m_attributeDesc(attributeDesc)
    {
    }

    int kind() const override { return Kind; }
    QString attributeDesc() const { return m_attributeDesc; }

private:
    QString m_attributeDesc;
};

// The parameters of one search. Copies share the filter.
class LdapSearchRequest {
public:
    enum Scope { BaseObject = 0, SingleLevel = 1, WholeSubtree = 2 };
    enum DerefAliases { NeverDerefAliases = 0, DerefInSearching = 1, DerefFindingBaseObj = 2, DerefAlways = 3 };

    LdapSearchRequest() = default;
    // A negative size or time limit is stored as 0 (no limit).
    LdapSearchRequest(const QString &baseDn, Scope scope, DerefAliases derefAliases, int sizeLimit, int timeLimit,
                      bool typesOnly, const QSharedPointer<LdapSearchFilter> &filter, const QStringList &attributes);

    QString baseDn() const { return m_baseDn; }
    Scope scope() const { return m_scope; }
    DerefAliases derefAliases() const { return m_derefAliases; }
    int sizeLimit() const { return m_sizeLimit; }
    int timeLimit() const { return m_timeLimit; }
    bool typesOnly() const { return m_typesOnly; }
    QSharedPointer<LdapSearchFilter> filter() const { return m_filter; }
    QStringList attributes() const { return m_attributes; }

private:
    QString m_baseDn;
    Scope m_scope = BaseObject;
    DerefAliases m_derefAliases = NeverDerefAliases;
    int m_sizeLimit = 0;
    int m_timeLimit = 0;
    bool m_typesOnly = false;
    QSharedPointer<LdapSearchFilter> m_filter;
    QStringList m_attributes;
};
