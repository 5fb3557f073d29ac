#pragma once

#include <QByteArray>
#include <QString>

// The identifier octets of one BER element: tag class, form and a tag number
// from 1 to 127 (one octet up to 30, two from 31 on). Multi-octet tag numbers
// and tag number 0 (end-of-contents) are not supported and read as null.
class Asn1Identifier {
public:
    enum TagClass { Universal = 0, Application = 1, ContextSpecific = 2, Private = 3 };
    enum Form { Primitive = 0, Constructed = 1 };

    // The null identifier: tag class -1, form -1, tag number 0.
    constexpr Asn1Identifier() = default;
    constexpr Asn1Identifier(TagClass tagClass, Form form, int tagNumber)
        : m_isNull(false)
        , m_tagClass(tagClass)
        , m_form(form)
        , m_tagNumber(tagNumber)
    {
    }

    bool isNull() const { return m_isNull; }
    int tagClass() const { return m_tagClass; }
    int form() const { return m_form; }
    int tagNumber() const { return m_tagNumber; }

    // The identifier octets; empty for a tag number above 127 (or negative).
    QByteArray toByteArray() const;
    // Number of octets toByteArray gives, without building them.
    int encodedSize() const;

    // Reads the identifier at the front of data and removes its octets; gives
    // the null identifier and leaves data untouched when there is none.
    static Asn1Identifier fromByteArray(QByteArray &data);
    // The same over raw octets; *consumed gets the octets read. Never logs.
    static Asn1Identifier read(const char *data, int size, int *consumed);

    // Tag class, form and number; isNull takes no part.
    bool operator==(const Asn1Identifier &other) const
    {
        return m_tagClass == other.m_tagClass && m_form == other.m_form && m_tagNumber == other.m_tagNumber;
    }
    bool operator!=(const Asn1Identifier &other) const { return !(*this == other); }

    QString toString() const;

    static const Asn1Identifier Boolean;
    static const Asn1Identifier Integer;
    static const Asn1Identifier OctetString;
    static const Asn1Identifier Null;
    static const Asn1Identifier Enumerated;
    static const Asn1Identifier Sequence;
    static const Asn1Identifier Set;
    // The encoded SEQUENCE identifier (30): where an LDAP message starts.
    static const QByteArray &sequenceOctets();

private:
    bool m_isNull = true;
    int m_tagClass = -1;
    int m_form = -1;
    int m_tagNumber = 0;
};

inline constexpr Asn1Identifier Asn1Identifier::Boolean {Universal, Primitive, 1};
inline constexpr Asn1Identifier Asn1Identifier::Integer {Universal, Primitive, 2};
inline constexpr Asn1Identifier Asn1Identifier::OctetString {Universal, Primitive, 4};
inline constexpr Asn1Identifier Asn1Identifier::Null {Universal, Primitive, 5};
inline constexpr Asn1Identifier Asn1Identifier::Enumerated {Universal, Primitive, 10};
inline constexpr Asn1Identifier Asn1Identifier::Sequence {Universal, Constructed, 16};
inline constexpr Asn1Identifier Asn1Identifier::Set {Universal, Constructed, 17};
