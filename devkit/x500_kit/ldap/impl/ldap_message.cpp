/*
 * Encodes LDAP requests and decodes LDAP responses, both as the content of a message's outer
 * SEQUENCE. The base toByteArray() joins header() with the elements from protocolOpArgs(), so most
 * request types supply just that list. In the other direction createFromByteArray() cuts trailing
 * controls, separates id and operation, and picks a response class by application tag. The
 * response constructors check their own elements and make the message null when these do not fit,
 * so a caller must look at isNull() or protocolOp() as well as at the pointer.
 */
#include "ldap/impl/ldap_message.h"

#include "asn1/asn1_length.h"

#include <QDebug>

namespace ldap_impl {

namespace {

constexpr int ProtocolVersion = 3;
// The same number has two separate uses: it selects simple authentication inside a bind request,
// and marks the optional new parent inside a modify DN request.
constexpr int SimpleAuthenticationTag = 0;
constexpr int NewSuperiorTag = 0;

// Builds a name followed by a SET of values, the same shape that readEntry() takes apart. Modify
// and add requests both use it.
Asn1ArgList partialAttribute(const LdapAttribute &attribute)
{
    Asn1ArgList values;
    for (const LdapAttributeValue &value : attribute.values())
        values.appendOctetString(value.toByteArray());
    Asn1ArgList list;
    list.appendOctetString(attribute.name());
    list.appendSet(values);
    return list;
}

// Kind serves both as the case label and as the context tag written, so its values must equal the
// protocol's filter tag numbers. A filter of another kind appends nothing.
void appendFilter(const LdapSearchFilter &filter, Asn1ArgList *out)
{
    switch (filter.kind()) {
    case LdapSearchEqualityMatchFilter::Kind: {
        const auto &equality = static_cast<const LdapSearchEqualityMatchFilter &>(filter);
        Asn1ArgList assertion;
        assertion.appendOctetString(equality.attributeDesc());
        assertion.appendOctetString(equality.assertionValue().toByteArray());
        out->appendContextSpecific(LdapSearchEqualityMatchFilter::Kind, assertion);
        break;
    }
    case LdapSearchPresentFilter::Kind:
        out->appendContextSpecific(LdapSearchPresentFilter::Kind,
                                   static_cast<const LdapSearchPresentFilter &>(filter).attributeDesc());
        break;
    default:
        break;
    }
}

// The end of the element at content[at], or -1 when it is malformed or not
// complete.
int elementEnd(const QByteArray &content, int at)
{
    int identifierSize = 0;
    if (Asn1Identifier::read(content.constData() + at, content.size() - at, &identifierSize).isNull())
        return -1;
    const Asn1Length length =
        Asn1Length::read(content.constData() + at + identifierSize, content.size() - at - identifierSize);
    if (length.isNull() || length.value() < 0)
        return -1;
    // For 02 01 05 at offset 0 this is 0 + 1 + 1 + 1 = 3. The sum is made in 64 bits, since a
    // length near the int limit would overflow before it could be compared with the size.
    const qint64 end = qint64(at) + identifierSize + length.encodedSize() + length.value();
    return end <= content.size() ? int(end) : -1;
}

// The content without the controls that may follow the protocol operation
// (RFC 4511 4.1.1: [0] Controls). Their tag number 0 is none the coder
// reads, and no control is acted on, so they are cut before the split; a
// controls element that is not complete up to the end stays, and the split
// refuses it.
QByteArray withoutControls(const QByteArray &content)
{
    constexpr quint8 ControlsIdentifier = 0xA0;
    int at = 0;
    // The two steps pass the message id and the operation. Content that ends sooner or does not
    // parse goes back whole, for the caller's own split to judge.
    for (int element = 0; element < 2; ++element) {
        if (at >= content.size())
            return content;
        at = elementEnd(content, at);
        if (at < 0)
            return content;
    }
    // At least one octet must follow the identifier, so that there is a length to read.
    if (at + 1 >= content.size() || quint8(content.at(at)) != ControlsIdentifier)
        return content;
    const Asn1Length length = Asn1Length::read(content.constData() + at + 1, content.size() - at - 1);
    if (length.isNull() || qint64(at) + 1 + length.encodedSize() + length.value() != content.size())
        return content;
    // Example: an id of 3 octets, an operation of 9 and then A0 00 make 14 octets. Here at is 12,
    // 12 + 1 + 1 + 0 equals 14, and the first 12 octets are kept.
    return content.left(at);
}

// All or nothing: *out is assigned only after each attribute and value has been read, so a failure
// leaves it as it was.
bool readEntry(const Asn1ArgList &args, LdapSearchResultEntry *out)
{
    QString objectName;
    Asn1ArgList attributeList;
    if (!args.readString(0, &objectName) || !args.readSequence(1, &attributeList))
        return false;
    QList<LdapAttribute> attributes;
    for (int i = 0; i < attributeList.count(); ++i) {
        Asn1ArgList partial;
        QString name;
        Asn1ArgList valueSet;
        if (!attributeList.readSequence(i, &partial) || !partial.readString(0, &name) || !partial.readSet(1, &valueSet))
            return false;
        // An empty SET is accepted and gives an attribute without values, which is what a
        // types-only search returns.
        LdapAttributeValues values;
        for (int j = 0; j < valueSet.count(); ++j) {
            QByteArray value;
            if (!valueSet.readOctetString(j, &value))
                return false;
            values.append(LdapAttributeValue(value));
        }
        attributes.append(LdapAttribute(name, values));
    }
    *out = LdapSearchResultEntry(objectName, attributes);
    return true;
}

} // namespace

// The value -1 matches no protocol operation and no id counted up from 1, so code that selects on
// either passes a null message by.
void LDAPMessage::makeNull()
{
    m_isNull = true;
    m_protocolOp = -1;
    m_messageId = -1;
}

// For id 5 and a search request with 10 content octets this gives 02 01 05 63 0A, where 63 is the
// application class (40) plus the constructed bit (20) plus tag 3.
QByteArray LDAPMessage::header(int contentSize) const
{
    Asn1ArgList id;
    id.appendInteger(m_messageId);
    return id.toByteArray() + protocolOpIdentifier().toByteArray() + Asn1Length(quint32(contentSize)).toByteArray();
}

QByteArray LDAPMessage::toByteArray() const
{
    if (m_isNull)
        return QByteArray();
    // The content is built first because the header states its length in octets.
    const QByteArray content = protocolOpArgs().toByteArray();
    return header(content.size()) + content;
}

Asn1Identifier LDAPMessage::protocolOpIdentifier() const
{
    return Asn1Identifier(Asn1Identifier::Application, Asn1Identifier::Constructed, m_protocolOp);
}

// An unbind request uses this empty list as it is, so its operation ends with a zero length.
Asn1ArgList LDAPMessage::protocolOpArgs() const
{
    return Asn1ArgList();
}

LDAPMessage *LDAPMessage::createFromByteArray(const QByteArray &content)
{
    Asn1ArgList message;
    if (!Asn1ArgList::fromByteArray(withoutControls(content), &message))
        return nullptr;
    int messageId = 0;
    QByteArray operation;
    if (!message.readInteger(0, &messageId) || !message.readRaw(1, true, &operation))
        return nullptr;
    // The reads below wear rest down to the operation's content, while operation keeps the full
    // octets for the log line.
    QByteArray rest = operation;
    const Asn1Identifier identifier = Asn1Identifier::fromByteArray(rest);
    if (identifier.isNull())
        return nullptr;
    const Asn1Length length = Asn1Length::takeFromByteArray(rest);
    if (length.isNull())
        return nullptr;
    Asn1ArgList args;
    // The split comes before the tag is looked at, so an operation whose content does not split
    // returns without the log line below.
    if (!Asn1ArgList::fromByteArray(rest, &args))
        return nullptr;
    if (identifier.tagClass() == Asn1Identifier::Application) {
        // A matched tag gives a non-null pointer even when the constructor has found its elements
        // malformed and made the message null.
        switch (identifier.tagNumber()) {
        case BindResponse:
            return new LDAPMessageBindResponse(messageId, args);
        case SearchResultEntry:
            return new LDAPMessageSearchResultEntry(messageId, args);
        case SearchResultDone:
            return new LDAPMessageSearchResultDone(messageId, args);
        case ModifyResponse:
            return new LDAPMessageModifyResponse(messageId, args);
        case AddResponse:
            return new LDAPMessageAddResponse(messageId, args);
        case DeleteResponse:
            return new LDAPMessageDeleteResponse(messageId, args);
        case ModifyDNResponse:
            return new LDAPMessageModifyDNResponse(messageId, args);
        case CompareResponse:
            return new LDAPMessageCompareResponse(messageId, args);
        default:
            break;
        }
    }
    qCritical().noquote() << QStringLiteral("Unhandled LDAPMessage: ") + QString::fromLatin1(operation.toHex(' '));
    return nullptr;
}

Asn1ArgList LDAPMessageBindRequest::protocolOpArgs() const
{
    // The receiver tells version and name apart by position, so the order of these calls is part
    // of the format.
    Asn1ArgList args;
    args.appendInteger(ProtocolVersion);
    args.appendOctetString(m_name);
    args.appendContextSpecific(SimpleAuthenticationTag, m_password);
    return args;
}

// Unbind carries no elements, so its tag is primitive: 42 instead of the 62 that the base class
// would give.
Asn1Identifier LDAPMessageUnbindRequest::protocolOpIdentifier() const
{
    return Asn1Identifier(Asn1Identifier::Application, Asn1Identifier::Primitive, protocolOp());
}

Asn1ArgList LDAPMessageSearchRequest::protocolOpArgs() const
{
    Asn1ArgList args;
    // The filter is dereferenced further down, so a request without one leaves here with no
    // elements at all.
    if (m_request.filter().isNull())
        return args;
    args.appendOctetString(m_request.baseDn());
    // Scope and alias handling go out as the numbers these calls return; renumbering them would
    // change what the server is asked.
    args.appendEnumerated(m_request.scope());
    args.appendEnumerated(m_request.derefAliases());
    args.appendInteger(m_request.sizeLimit());
    args.appendInteger(m_request.timeLimit());
    args.appendBoolean(m_request.typesOnly());
    appendFilter(*m_request.filter(), &args);
    Asn1ArgList attributes;
    for (const QString &attribute : m_request.attributes())
        attributes.appendOctetString(attribute);
    // Written even when the list is empty, which asks for all user attributes.
    args.appendSequence(attributes);
    return args;
}

Asn1ArgList LDAPMessageModifyRequest::protocolOpArgs() const
{
    Asn1ArgList changes;
    // The order is kept because a server applies the changes in the order listed.
    for (const LdapModifyOption &option : m_changes) {
        Asn1ArgList change;
        change.appendEnumerated(option.operation());
        change.appendSequence(partialAttribute(option.attribute()));
        changes.appendSequence(change);
    }
    Asn1ArgList args;
    args.appendOctetString(m_object);
    args.appendSequence(changes);
    return args;
}

Asn1ArgList LDAPMessageAddRequest::protocolOpArgs() const
{
    Asn1ArgList attributes;
    for (const LdapAttribute &attribute : m_attributes)
        attributes.appendSequence(partialAttribute(attribute));
    Asn1ArgList args;
    args.appendOctetString(m_entry);
    args.appendSequence(attributes);
    return args;
}

QByteArray LDAPMessageDeleteRequest::toByteArray() const
{
    // The length counts UTF-8 octets, not characters, so the conversion comes first. With id 5 and
    // the name cn=a the result is 02 01 05 4A 04 63 6E 3D 61; the base version would add an octet
    // string header around the name.
    const QByteArray dn = m_dn.toUtf8();
    return header(dn.size()) + dn;
}

Asn1Identifier LDAPMessageDeleteRequest::protocolOpIdentifier() const
{
    return Asn1Identifier(Asn1Identifier::Application, Asn1Identifier::Primitive, protocolOp());
}

Asn1ArgList LDAPMessageDeleteRequest::protocolOpArgs() const
{
    Asn1ArgList args;
    args.appendOctetString(m_dn);
    return args;
}

Asn1ArgList LDAPMessageModifyDNRequest::protocolOpArgs() const
{
    Asn1ArgList args;
    args.appendOctetString(m_entry);
    args.appendOctetString(m_newRdn);
    args.appendBoolean(m_deleteOldRdn);
    // Without this element the entry stays under its present parent, while an empty one would name
    // the root.
    if (!m_newSuperior.isEmpty())
        args.appendContextSpecific(NewSuperiorTag, m_newSuperior);
    return args;
}

Asn1ArgList LDAPMessageCompareRequest::protocolOpArgs() const
{
    Asn1ArgList assertion;
    assertion.appendOctetString(m_attributeDesc);
    assertion.appendOctetString(m_assertionValue);
    Asn1ArgList args;
    args.appendOctetString(m_entry);
    // The pair gets a SEQUENCE of its own here, whereas appendFilter() puts the same pair under a
    // context tag.
    args.appendSequence(assertion);
    return args;
}

LDAPMessageResultResponse::LDAPMessageResultResponse(int protocolOp, int messageId, const Asn1ArgList &args)
    : LDAPMessage(protocolOp, messageId)
    , m_result(LDAPUtils::asn1ArgsToLDAPResult(args))
{
    // The base was built with the real operation number; makeNull() takes it back, so a malformed
    // response no longer shows its type.
    if (m_result.isNull())
        makeNull();
}

LDAPMessageSearchResultEntry::LDAPMessageSearchResultEntry(int messageId, const Asn1ArgList &args)
    : LDAPMessage(SearchResultEntry, messageId)
{
    if (!readEntry(args, &m_entry))
        makeNull();
}

LdapResult LDAPUtils::asn1ArgsToLDAPResult(const Asn1ArgList &args)
{
    int code = 0;
    QString matchedDn;
    QString diagnosticMessage;
    LdapResultCode resultCode;
    // The order of the tests counts: fromInt() needs the code read by the first one, and
    // resultCode is used only once all four have passed.
    if (!args.readEnumerated(0, &code) || !args.readString(1, &matchedDn) || !args.readString(2, &diagnosticMessage)
        || !LdapResultCode::fromInt(code, &resultCode)) {
        qCritical().noquote() << QStringLiteral("Wrong args.");
        return LdapResult();
    }
    return LdapResult(resultCode, matchedDn, diagnosticMessage);
}

} // namespace ldap_impl
