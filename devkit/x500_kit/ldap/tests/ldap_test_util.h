/*
 * Gives the client tests shorthand for waiting, building searches and composing responses. Waiting
 * works by running the event loop until an object reports the wanted state. The search helpers fix
 * the parameters tests rarely vary, and responseContent yields the octets that a message envelope
 * wraps.
 */
#pragma once

#include <QTest>

#include "asn1/asn1_arg_list.h"
#include "asn1/asn1_identifier.h"
#include "asn1/asn1_length.h"
#include "ldap/ldap_client.h"

namespace ldap_test {

constexpr int WaitMs = 15000;

// Fits the client and both result types, as each has a nested State and a state(). It gives true
// at once if the state already holds, but a state that is entered and left between two checks is
// missed.
template <typename Object>
bool waitForState(Object *object, typename Object::State state, int timeoutMs = WaitMs)
{
    return QTest::qWaitFor([&] { return object->state() == state; }, timeoutMs);
}

inline QSharedPointer<LdapSearchFilter> equality(const QString &attribute, const QString &value)
{
    return QSharedPointer<LdapSearchFilter>(new LdapSearchEqualityMatchFilter(attribute, LdapAttributeValue(value)));
}

inline QSharedPointer<LdapSearchFilter> present(const QString &attribute)
{
    return QSharedPointer<LdapSearchFilter>(new LdapSearchPresentFilter(attribute));
}

inline LdapSearchRequest subtreeSearch(const QString &baseDn, const QSharedPointer<LdapSearchFilter> &filter,
                                       const QStringList &attributes)
{
    // No size limit, a time limit of 30, and typesOnly false so that values come back along with
    // the attribute names.
    return LdapSearchRequest(baseDn, LdapSearchRequest::WholeSubtree, LdapSearchRequest::DerefAlways, 0, 30, false,
                             filter, attributes);
}

inline QStringList entryTexts(const QList<LdapSearchResultEntry> &entries)
{
    // Entries have no equality operator, so tests can compare these texts, kept in arrival order.
    QStringList texts;
    for (const LdapSearchResultEntry &entry : entries)
        texts << entry.toString();
    return texts;
}

// A received message's content octets: the id, then the operation element.
inline QByteArray responseContent(int messageId, int protocolOp, const Asn1ArgList &args)
{
    // With id 2, operation 7 and seven octets of arguments this gives 02 01 02, then 67 07, then
    // the arguments: 12 octets in all.
    Asn1ArgList id;
    id.appendInteger(messageId);
    // Encoded first because the length octets that precede it count these octets alone, not the id
    // or the identifier.
    const QByteArray content = args.toByteArray();
    return id.toByteArray()
           + Asn1Identifier(Asn1Identifier::Application, Asn1Identifier::Constructed, protocolOp).toByteArray()
           + Asn1Length(quint32(content.size())).toByteArray() + content;
}

} // namespace ldap_test
