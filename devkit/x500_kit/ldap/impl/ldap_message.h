#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "asn1/asn1_arg_list.h"
#include "asn1/asn1_identifier.h"
#include "ldap/ldap_attribute.h"
#include "ldap/ldap_result.h"
#include "ldap/ldap_search_request.h"
#include "ldap/ldap_search_result_entry.h"

namespace ldap_impl {

// One LDAP protocol message: the requests the client writes and the responses
// it reads. Never throws: malformed octets give none or a null message.
class LDAPMessage {
public:
    // The protocol operations' application tag numbers.
    enum ProtocolOp {
        BindRequest = 0,
        BindResponse = 1,
        UnbindRequest = 2,
        SearchRequest = 3,
        SearchResultEntry = 4,
        SearchResultDone = 5,
        ModifyRequest = 6,
        ModifyResponse = 7,
        AddRequest = 8,
        AddResponse = 9,
        DeleteRequest = 10,
        DeleteResponse = 11,
        ModifyDNRequest = 12,
        ModifyDNResponse = 13,
        CompareRequest = 14,
        CompareResponse = 15,
    };

    virtual ~LDAPMessage() = default;

    bool isNull() const { return m_isNull; }
    // -1 when null.
    int protocolOp() const { return m_protocolOp; }
    int messageId() const { return m_messageId; }

    // The content octets of the message's outer SEQUENCE: the message id,
    // then the protocol operation. Empty for a null message.
    virtual QByteArray toByteArray() const;
    virtual Asn1Identifier protocolOpIdentifier() const;
    // The elements inside the protocol operation; empty for responses.
    virtual Asn1ArgList protocolOpArgs() const;

    // A new response built from the content octets of one received message,
    // owned by the caller, or nullptr. Controls after the operation are
    // ignored. An operation other than the eight responses logs "Unhandled
    // LDAPMessage: " at critical level.
    static LDAPMessage *createFromByteArray(const QByteArray &content);

protected:
    LDAPMessage(int protocolOp, int messageId)
        : m_isNull(false)
        , m_protocolOp(protocolOp)
        , m_messageId(messageId)
    {
    }
    void makeNull();
    // Message id element, then the operation's identifier and length.
    QByteArray header(int contentSize) const;

private:
    bool m_isNull = true;
    int m_protocolOp = -1;
    int m_messageId = -1;
};

class LDAPMessageBindRequest : public LDAPMessage {
public:
    // Simple authentication: the password is sent as it is.
    LDAPMessageBindRequest(int messageId, const QString &name, const QString &password)
        : LDAPMessage(BindRequest, messageId)
        , m_name(name)
        , m_password(password)
    {
    }
    Asn1ArgList protocolOpArgs() const override;
    QString name() const { return m_name; }

private:
    QString m_name;
    QString m_password;
};

class LDAPMessageUnbindRequest : public LDAPMessage {
public:
    explicit LDAPMessageUnbindRequest(int messageId)
        : LDAPMessage(UnbindRequest, messageId)
    {
    }
    Asn1Identifier protocolOpIdentifier() const override;
};

class LDAPMessageSearchRequest : public LDAPMessage {
public:
    LDAPMessageSearchRequest(int messageId, const LdapSearchRequest &request)
        : LDAPMessage(SearchRequest, messageId)
        , m_request(request)
    {
    }
    Asn1ArgList protocolOpArgs() const override;
    LdapSearchRequest request() const { return m_request; }

private:
    LdapSearchRequest m_request;
};

class LDAPMessageModifyRequest : public LDAPMessage {
public:
    LDAPMessageModifyRequest(int messageId, const QString &object, const QList<LdapModifyOption> &changes)
        : LDAPMessage(ModifyRequest, messageId)
        , m_object(object)
        , m_changes(changes)
    {
    }
    Asn1ArgList protocolOpArgs() const override;

private:
    QString m_object;
    QList<LdapModifyOption> m_changes;
};

class LDAPMessageAddRequest : public LDAPMessage {
public:
    LDAPMessageAddRequest(int messageId, const QString &entry, const QList<LdapAttribute> &attributes)
        : LDAPMessage(AddRequest, messageId)
        , m_entry(entry)
        , m_attributes(attributes)
    {
    }
    Asn1ArgList protocolOpArgs() const override;

private:
    QString m_entry;
    QList<LdapAttribute> m_attributes;
};

class LDAPMessageDeleteRequest : public LDAPMessage {
public:
    LDAPMessageDeleteRequest(int messageId, const QString &dn)
        : LDAPMessage(DeleteRequest, messageId)
        , m_dn(dn)
    {
    }
    // The DN's octets stand directly under the primitive operation tag.
    QByteArray toByteArray() const override;
    Asn1Identifier protocolOpIdentifier() const override;
    Asn1ArgList protocolOpArgs() const override;

private:
    QString m_dn;
};

class LDAPMessageModifyDNRequest : public LDAPMessage {
public:
    // An empty newSuperior is left out.
    LDAPMessageModifyDNRequest(int messageId, const QString &entry, const QString &newRdn, bool deleteOldRdn,
                               const QString &newSuperior)
        : LDAPMessage(ModifyDNRequest, messageId)
        , m_entry(entry)
        , m_newRdn(newRdn)
        , m_deleteOldRdn(deleteOldRdn)
        , m_newSuperior(newSuperior)
    {
    }
    Asn1ArgList protocolOpArgs() const override;

private:
    QString m_entry;
    QString m_newRdn;
    bool m_deleteOldRdn;
    QString m_newSuperior;
};

class LDAPMessageCompareRequest : public LDAPMessage {
public:
    LDAPMessageCompareRequest(int messageId, const QString &entry, const QString &attributeDesc,
                              const QByteArray &assertionValue)
        : LDAPMessage(CompareRequest, messageId)
        , m_entry(entry)
        , m_attributeDesc(attributeDesc)
        , m_assertionValue(assertionValue)
    {
    }
    Asn1ArgList protocolOpArgs() const override;

private:
    QString m_entry;
    QString m_attributeDesc;
    QByteArray m_assertionValue;
};

// The seven responses that carry nothing but a result. A malformed result
// makes the message null.
class LDAPMessageResultResponse : public LDAPMessage {
public:
    LdapResult result() const { return m_result; }

protected:
    LDAPMessageResultResponse(int protocolOp, int messageId, const Asn1ArgList &args);

private:
    LdapResult m_result;
};

template <int Op>
class LDAPMessageResultResponseOf : public LDAPMessageResultResponse {
public:
    LDAPMessageResultResponseOf(int messageId, const Asn1ArgList &args)
        : LDAPMessageResultResponse(Op, messageId, args)
    {
    }
};

using LDAPMessageBindResponse = LDAPMessageResultResponseOf<LDAPMessage::BindResponse>;
using LDAPMessageSearchResultDone = LDAPMessageResultResponseOf<LDAPMessage::SearchResultDone>;
using LDAPMessageModifyResponse = LDAPMessageResultResponseOf<LDAPMessage::ModifyResponse>;
using LDAPMessageAddResponse = LDAPMessageResultResponseOf<LDAPMessage::AddResponse>;
using LDAPMessageDeleteResponse = LDAPMessageResultResponseOf<LDAPMessage::DeleteResponse>;
using LDAPMessageModifyDNResponse = LDAPMessageResultResponseOf<LDAPMessage::ModifyDNResponse>;
using LDAPMessageCompareResponse = LDAPMessageResultResponseOf<LDAPMessage::CompareResponse>;

// One entry; a malformed entry (any attribute) makes the message null.
class LDAPMessageSearchResultEntry : public LDAPMessage {
public:
    LDAPMessageSearchResultEntry(int messageId, const Asn1ArgList &args);
    LdapSearchResultEntry entry() const { return m_entry; }

private:
    LdapSearchResultEntry m_entry;
};

class LDAPUtils {
public:
    // Result code, matched DN and diagnostic message of a response; further
    // elements are ignored. Logs "Wrong args." and gives the null result
    // when they are missing or the code is unknown.
    static LdapResult asn1ArgsToLDAPResult(const Asn1ArgList &args);
};

} // namespace ldap_impl
