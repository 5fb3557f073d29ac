/*
 * Converts between the one or two identifier octets of a BER element and its tag class, form and
 * number. Both directions lean on encodedSize: toByteArray takes the octet count from it, and read
 * reports it as consumed. fromByteArray wraps read and cuts the consumed octets off its argument.
 */
#include "asn1/asn1_identifier.h"

namespace {
constexpr quint8 LongTagMarker = 0x1F;
constexpr int MaxShortTagNumber = 30;
constexpr int MaxTagNumber = 127;
} // namespace

int Asn1Identifier::encodedSize() const
{
    // As unsigned, a negative number turns huge (-1 becomes 4294967295), so the one comparison
    // with 127 refuses both ends of the range.
    const auto number = unsigned(m_tagNumber);
    if (number > unsigned(MaxTagNumber))
        return 0;
    return number <= unsigned(MaxShortTagNumber) ? 1 : 2;
}

QByteArray Asn1Identifier::toByteArray() const
{
    const int size = encodedSize();
    if (size == 0)
        return QByteArray();
    // The class fills the top two bits, the form bit 5. Context-specific constructed gives 2 * 64
    // + 32 = A0, so tag 3 is written A3 and tag 31 BF 1F.
    const quint8 leading = quint8(m_tagClass * 64 + m_form * 32);
    QByteArray out;
    if (size == 1) {
        out.append(char(leading + m_tagNumber));
    } else {
        out.append(char(leading | LongTagMarker));
        out.append(char(m_tagNumber));
    }
    return out;
}

Asn1Identifier Asn1Identifier::read(const char *data, int size, int *consumed)
{
    if (size <= 0)
        return Asn1Identifier();
    const auto first = quint8(data[0]);
    const auto tagClass = TagClass(first >> 6);
    const auto form = Form((first >> 5) & 1);
    int number = first & LongTagMarker;
    if (number == LongTagMarker) {
        if (size < 2)
            return Asn1Identifier();
        const auto second = quint8(data[1]);
        if (second & 0x80)
            return Asn1Identifier();
        number = second;
    }
    if (number == 0)
        return Asn1Identifier();
    const Asn1Identifier result(tagClass, form, number);
    // 1F 05 reads as tag 5 and, like the identifier's own encoding, takes one octet.
    *consumed = result.encodedSize();
    return result;
}

Asn1Identifier Asn1Identifier::fromByteArray(QByteArray &data)
{
    int consumed = 0;
    const Asn1Identifier result = read(data.constData(), data.size(), &consumed);
    // On null, consumed is still 0 and data must stay whole.
    if (!result.isNull())
        data.remove(0, consumed);
    return result;
}

QString Asn1Identifier::toString() const
{
    if (m_isNull)
        return QStringLiteral("Asn1Identifier[Null]");
    return QStringLiteral("Asn1Identifier[tagClass=%1, form=%2, tagNumber=%3]")
        .arg(m_tagClass)
        .arg(m_form)
        .arg(m_tagNumber);
}

const QByteArray &Asn1Identifier::sequenceOctets()
{
    static const QByteArray octets = Sequence.toByteArray();
    return octets;
}
