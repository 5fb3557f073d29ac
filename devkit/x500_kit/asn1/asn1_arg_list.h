#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include "asn1/asn1_identifier.h"

// An ordered list of complete BER elements (identifier, length, content), back
// to back, with the start offset of each. The unit in which every LDAP element
// is built and read. A value with implicit sharing. Nested lists (SEQUENCE,
// SET, constructed context-specific) stay octets until read as a list.
class Asn1ArgList {
public:
    Asn1ArgList() = default;

    int count() const { return m_offsets.size(); }
    QByteArray toByteArray() const { return m_data; }
    int offsetAt(int index) const { return m_offsets.at(index); }

    // Splits data into its top-level elements; on success replaces *out with
    // them and shares data (no copy), on failure leaves *out untouched. Only
    // the unsupported-length line of Asn1Length is ever logged.
    static bool fromByteArray(const QByteArray &data, Asn1ArgList *out);

    void appendBoolean(bool value);
    void appendInteger(int value);
    void appendEnumerated(int value);
    void appendNull();
    void appendOctetString(const QByteArray &value);
    // The string's UTF-8 octets.
    void appendOctetString(const QString &value);
    void appendSequence(const Asn1ArgList &value);
    void appendSet(const Asn1ArgList &value);
    // Constructed, around the nested list's octets.
    void appendContextSpecific(int tagNumber, const Asn1ArgList &value);
    // Primitive, holding the string's UTF-8 octets.
    void appendContextSpecific(int tagNumber, const QString &value);

    // Every reader returns false and leaves *out untouched when the index is
    // out of range, the element is not of the expected universal type or its
    // content is short or malformed. None logs beyond Asn1Length.
    bool readRaw(int index, bool withHeader, QByteArray *out) const;
    // 1 or 2 octets read unsigned, 3 sign-extended, 4 as two's complement.
    bool readInteger(int index, int *out) const;
    bool readEnumerated(int index, int *out) const;
    bool readOctetString(int index, QByteArray *out) const;
    bool readString(int index, QString *out) const;
    bool readSequence(int index, Asn1ArgList *out) const;
    bool readSet(int index, Asn1ArgList *out) const;

    // Integer content octets as written by appendInteger: the shortest
    // two's-complement form of a non-negative value (a 00 in front when the
    // top bit of the first kept octet is set), four octets for zero and for
    // negative values.
    static QByteArray integerContent(int value);

    QString toString() const;

private:
    void appendElement(const Asn1Identifier &identifier, const QByteArray &content);
    // The content of the element at index if its identifier is the expected
    // one: start and size within m_data.
    bool contentOf(int index, const Asn1Identifier &expected, int *start, int *size) const;
    bool readIntegerOf(int index, const Asn1Identifier &expected, int *out) const;
    bool readListOf(int index, const Asn1Identifier &expected, Asn1ArgList *out) const;

    QByteArray m_data;
    QVector<int> m_offsets;
};
