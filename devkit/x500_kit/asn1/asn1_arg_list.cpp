/*
 * Keeps a list of ASN.1 elements as one byte array, each element being identifier, length and
 * content, together with the offset at which each one starts. Append methods encode a value and
 * pass it to appendElement, the one place that grows both members. Typed reads go through
 * contentOf, which checks index, identifier and length before any content is touched. Nested lists
 * are written by copying the child's bytes in as content, and read by running fromByteArray over
 * that content. A failed read returns false and leaves the output as it was.
 */
#include "asn1/asn1_arg_list.h"

#include "asn1/asn1_length.h"

namespace {

QByteArray booleanContent(bool value)
{
    return QByteArray(1, value ? char(0xFF) : char(0x00));
}

} // namespace

// Walks the top level only, hopping from header to header; nested content is skipped and is
// checked when it is read as a list itself. For 02 01 05 01 01 FF the offsets are 0 and 3. Empty
// data gives an empty list and succeeds.
bool Asn1ArgList::fromByteArray(const QByteArray &data, Asn1ArgList *out)
{
    QVector<int> offsets;
    const qint64 total = data.size();
    qint64 offset = 0;
    while (offset < total) {
        offsets.append(int(offset));
        const char *at = data.constData() + offset;
        const int left = int(total - offset);
        int identifierSize = 0;
        if (Asn1Identifier::read(at, left, &identifierSize).isNull())
            return false;
        const Asn1Length length = Asn1Length::read(at + identifierSize, left - identifierSize);
        if (length.isNull() || length.value() < 0)
            return false;
        // Summed in 64 bits, since a length near the int maximum would overflow an int offset and
        // could slip past the check after the loop.
        offset += identifierSize + length.encodedSize() + qint64(length.value());
    }
    // An element that claims more bytes than remain pushes the offset past the end and ends the
    // loop, so it is caught here, before out is changed.
    if (offset > total)
        return false;
    out->m_data = data;
    out->m_offsets = offsets;
    return true;
}

// Big-endian two's complement. Positive values lose their leading zero octets, while zero and
// negative values keep all four. For 32768 the octets 00 00 80 00 shrink to 80 00, then get one 00
// back and end as 00 80 00.
QByteArray Asn1ArgList::integerContent(int value)
{
    const auto bits = quint32(value);
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((bits >> shift) & 0xFF));
    if (value <= 0)
        return out;
    int drop = 0;
    // Stops at three so that at least one octet is left for the sign test below.
    while (drop < 3 && out.at(drop) == 0)
        ++drop;
    out.remove(0, drop);
    // Without the 00 a peer reads 200 (C8) or 32768 (80 00) as negative.
    if (quint8(out.at(0)) & 0x80)
        out.prepend(char(0));
    return out;
}

void Asn1ArgList::appendElement(const Asn1Identifier &identifier, const QByteArray &content)
{
    // The offset must be taken before the bytes go in, as it marks the identifier. After a boolean
    // (01 01 FF) in an empty list, the next element starts at 3.
    m_offsets.append(m_data.size());
    m_data.append(identifier.toByteArray());
    m_data.append(Asn1Length(quint32(content.size())).toByteArray());
    m_data.append(content);
}

void Asn1ArgList::appendBoolean(bool value)
{
    appendElement(Asn1Identifier::Boolean, booleanContent(value));
}

void Asn1ArgList::appendInteger(int value)
{
    appendElement(Asn1Identifier::Integer, integerContent(value));
}

void Asn1ArgList::appendEnumerated(int value)
{
    appendElement(Asn1Identifier::Enumerated, integerContent(value));
}

void Asn1ArgList::appendNull()
{
    appendElement(Asn1Identifier::Null, QByteArray());
}

void Asn1ArgList::appendOctetString(const QByteArray &value)
{
    appendElement(Asn1Identifier::OctetString, value);
}

void Asn1ArgList::appendOctetString(const QString &value)
{
    appendElement(Asn1Identifier::OctetString, value.toUtf8());
}

void Asn1ArgList::appendSequence(const Asn1ArgList &value)
{
    appendElement(Asn1Identifier::Sequence, value.m_data);
}

void Asn1ArgList::appendSet(const Asn1ArgList &value)
{
    appendElement(Asn1Identifier::Set, value.m_data);
}

// Constructed, because the content is itself a run of elements; the string overload below is
// primitive, its UTF-8 bytes being the content directly.
void Asn1ArgList::appendContextSpecific(int tagNumber, const Asn1ArgList &value)
{
    appendElement(Asn1Identifier(Asn1Identifier::ContextSpecific, Asn1Identifier::Constructed, tagNumber),
                  value.m_data);
}

void Asn1ArgList::appendContextSpecific(int tagNumber, const QString &value)
{
    appendElement(Asn1Identifier(Asn1Identifier::ContextSpecific, Asn1Identifier::Primitive, tagNumber),
                  value.toUtf8());
}

bool Asn1ArgList::readRaw(int index, bool withHeader, QByteArray *out) const
{
    if (index < 0 || index >= count())
        return false;
    const int start = m_offsets.at(index);
    // An element ends where the next one starts, and the last one at the end of the data, so its
    // size is known without decoding the length.
    const int end = index + 1 < count() ? m_offsets.at(index + 1) : m_data.size();
    if (withHeader) {
        *out = m_data.mid(start, end - start);
        return true;
    }
    int identifierSize = 0;
    if (Asn1Identifier::read(m_data.constData() + start, end - start, &identifierSize).isNull())
        return false;
    const Asn1Length length =
        Asn1Length::read(m_data.constData() + start + identifierSize, end - start - identifierSize);
    if (length.isNull())
        return false;
    const int contentStart = start + identifierSize + length.encodedSize();
    *out = m_data.mid(contentStart, end - contentStart);
    return true;
}

// Gives the position of the content within m_data rather than a copy, so callers must use it
// before the list changes. For an octet string 04 02 41 42 at offset 3 it yields start 5 and size
// 2.
bool Asn1ArgList::contentOf(int index, const Asn1Identifier &expected, int *start, int *size) const
{
    if (index < 0 || index >= count())
        return false;
    const int offset = m_offsets.at(index);
    const char *at = m_data.constData() + offset;
    const int left = m_data.size() - offset;
    int identifierSize = 0;
    if (Asn1Identifier::read(at, left, &identifierSize) != expected)
        return false;
    const Asn1Length length = Asn1Length::read(at + identifierSize, left - identifierSize);
    if (length.isNull() || length.value() < 0)
        return false;
    const int headerSize = identifierSize + length.encodedSize();
    if (left - headerSize < length.value())
        return false;
    *start = offset + headerSize;
    *size = length.value();
    return true;
}

bool Asn1ArgList::readIntegerOf(int index, const Asn1Identifier &expected, int *out) const
{
    int start = 0;
    int size = 0;
    if (!contentOf(index, expected, &start, &size))
        return false;
    const auto *octets = reinterpret_cast<const quint8 *>(m_data.constData() + start);
    quint32 value = 0;
    // Octets are put together unsigned, so the shifts can't overflow a signed int. Empty content
    // and anything longer than four octets is refused, as it has no int value here.
    switch (size) {
    case 1:
        value = octets[0];
        break;
    case 2:
        value = quint32(octets[0]) << 8 | octets[1];
        break;
    case 3:
        // slapd echoes an id in its minimal form; 00 80 00 is 32768 and 80 00 00 negative.
        value = quint32(octets[0]) << 16 | quint32(octets[1]) << 8 | octets[2];
        if (octets[0] & 0x80)
            value |= 0xFF000000u;
        break;
    case 4:
        value = quint32(octets[0]) << 24 | quint32(octets[1]) << 16 | quint32(octets[2]) << 8 | octets[3];
        break;
    default:
        return false;
    }
    *out = int(value);
    return true;
}

bool Asn1ArgList::readInteger(int index, int *out) const
{
    return readIntegerOf(index, Asn1Identifier::Integer, out);
}

bool Asn1ArgList::readEnumerated(int index, int *out) const
{
    return readIntegerOf(index, Asn1Identifier::Enumerated, out);
}

bool Asn1ArgList::readOctetString(int index, QByteArray *out) const
{
    int start = 0;
    int size = 0;
    if (!contentOf(index, Asn1Identifier::OctetString, &start, &size))
        return false;
    *out = m_data.mid(start, size);
    return true;
}

// Expects the same octet string tag as readOctetString, but decodes the content as UTF-8, the
// counterpart of the QString overload of appendOctetString.
bool Asn1ArgList::readString(int index, QString *out) const
{
    int start = 0;
    int size = 0;
    if (!contentOf(index, Asn1Identifier::OctetString, &start, &size))
        return false;
    *out = QString::fromUtf8(m_data.constData() + start, size);
    return true;
}

bool Asn1ArgList::readListOf(int index, const Asn1Identifier &expected, Asn1ArgList *out) const
{
    int start = 0;
    int size = 0;
    if (!contentOf(index, expected, &start, &size))
        return false;
    // The mid call copies the content, so the resulting list has offsets counted from its own
    // start and doesn't depend on this one. An empty sequence or set gives a list with count 0,
    // not a failure.
    return fromByteArray(m_data.mid(start, size), out);
}

bool Asn1ArgList::readSequence(int index, Asn1ArgList *out) const
{
    return readListOf(index, Asn1Identifier::Sequence, out);
}

bool Asn1ArgList::readSet(int index, Asn1ArgList *out) const
{
    return readListOf(index, Asn1Identifier::Set, out);
}

// Prints the encoded bytes with their headers, so a list holding the integer 5 shows count=1 and
// data=02 01 05.
QString Asn1ArgList::toString() const
{
    return QStringLiteral("Asn1ArgList[count=%1, data=%2]").arg(count()).arg(QString::fromLatin1(m_data.toHex(' ')));
}
