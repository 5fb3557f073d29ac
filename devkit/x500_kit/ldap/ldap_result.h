/*
 * Carries the outcome of an operation from the directory to the caller. A received number becomes
 * an LdapResultCode through fromInt, which refuses unknown ones, and the code then travels in an
 * LdapResult with the matched DN and the diagnostic text. Both classes are plain copyable values
 * whose defaults do not read as success.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The result codes of LDAP v3, and no others.
class LdapResultCode {
    // Gives the class a meta-object without making it a QObject, so it stays copyable while Q_ENUM
    // works.
    Q_GADGET
public:
    // The numbers are those of the protocol and must not be renumbered. Gaps such as 9, 15 and 35
    // are left without an enumerator, which is what makes fromInt refuse them. One octet is
    // enough, the largest being 80.
    enum Value : quint8 {
        Success = 0,
        OperationsError = 1,
        ProtocolError = 2,
        TimeLimitExceeded = 3,
        SizeLimitExceeded = 4,
        CompareFalse = 5,
        CompareTrue = 6,
        AuthMethodNotSupported = 7,
        StrongerAuthRequired = 8,
        Referral = 10,
        AdminLimitExceeded = 11,
        UnavailableCriticalExtension = 12,
        ConfidentialityRequired = 13,
        SaslBindInProgress = 14,
        NoSuchAttribute = 16,
        UndefinedAttributeType = 17,
        InappropriateMatching = 18,
        ConstraintViolation = 19,
        AttributeOrValueExists = 20,
        InvalidAttributeSyntax = 21,
        NoSuchObject = 32,
        AliasProblem = 33,
        InvalidDNSyntax = 34,
        AliasDereferencingProblem = 36,
        InappropriateAuthentication = 48,
        InvalidCredentials = 49,
        InsufficientAccessRights = 50,
        Busy = 51,
        Unavailable = 52,
        UnwillingToPerform = 53,
        LoopDetect = 54,
        NamingViolation = 64,
        ObjectClassViolation = 65,
        NotAllowedOnNonLeaf = 66,
        NotAllowedOnRDN = 67,
        EntryAlreadyExists = 68,
        ObjectClassModsProhibited = 69,
        AffectsMultipleDSAs = 71,
        Other = 80,
    };
    // Registers the enumerator names as text: renaming one changes what name() and toString()
    // give.
    Q_ENUM(Value)

    LdapResultCode() = default;
    // Implicit on purpose of use: it lets code() be compared directly with an enumerator such as
    // LdapResultCode::Success. The value is not checked against the list.
    LdapResultCode(Value value)
        : m_value(value)
    {
    }

    Value value() const { return m_value; }
    // The 39 codes give true; any other number logs "Unexpected value:" at
    // critical level and leaves *out unchanged.
    static bool fromInt(int value, LdapResultCode *out);
    // "InvalidCredentials".
    QString name() const;
    // "InvalidCredentials (49)".
    QString toString() const;

    bool operator==(const LdapResultCode &other) const { return m_value == other.m_value; }
    bool operator!=(const LdapResultCode &other) const { return m_value != other.m_value; }

private:
    // Zero would be Success, so an unset code must start as something else.
    Value m_value = Other;
};

// The outcome of one operation as the directory gave it.
class LdapResult {
public:
    // The null result: code Other, empty strings.
    LdapResult() = default;
    // A result built here is not null, even with both strings empty.
    LdapResult(LdapResultCode code, const QString &matchedDn, const QString &diagnosticMessage)
        : m_isNull(false)
        , m_code(code)
        , m_dn(matchedDn)
        , m_diagnosticMessage(diagnosticMessage)
    {
    }

    // Tells a missing result from a directory that really answered Other (80), since code() is the
    // same for both.
    bool isNull() const { return m_isNull; }
    LdapResultCode code() const { return m_code; }
    QString matchedDn() const { return m_dn; }
    QString diagnosticMessage() const { return m_diagnosticMessage; }

    // "m_code=InvalidCredentials (49), m_dn=, m_diagnosticMessage=".
    QString toString() const;

private:
    bool m_isNull = true;
    LdapResultCode m_code;
    QString m_dn;
    QString m_diagnosticMessage;
};
