/*
 * Encodes and decodes definite BER lengths. The count of long-form octets is kept beside the
 * value, so a length that was read is written back in the form it came in, while one built from a
 * number gets its form from the constructor. Both byte array readers go through read, and
 * takeFromByteArray then removes encodedSize octets.
 */
#include "asn1/asn1_length.h"

#include <QDebug>

namespace {
constexpr quint8 LongFormBit = 0x80;
} // namespace

Asn1Length::Asn1Length(quint32 value)
    : m_value(value)
{
    if (value < 128)
        m_octetsNumber = 0;
    else if (value < 256)
        m_octetsNumber = 1;
    else if (value <= 65535)
        m_octetsNumber = 2;
    else
        m_octetsNumber = 4;
}

QByteArray Asn1Length::toByteArray() const
{
    if (isNull())
        return QByteArray();
    QByteArray out;
    if (m_octetsNumber == 0) {
        out.append(char(m_value));
        return out;
    }
    out.append(char(LongFormBit | m_octetsNumber));
    // Most significant octet first: 300 has two octets, so shift 8 gives 01 and shift 0 gives 2C,
    // after the leading 82.
    for (int shift = (m_octetsNumber - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((m_value >> shift) & 0xFF));
    return out;
}

Asn1Length Asn1Length::read(const char *data, int size)
{
    if (size <= 0)
        return Asn1Length();
    const auto first = quint8(data[0]);
    if (!(first & LongFormBit))
        return Asn1Length(first, 0);
    const int count = first & 0x7F;
    // Tested before the supported range, so a truncated 85 gives null without a log line; only one
    // with its five octets present reaches the message.
    if (size < count + 1)
        return Asn1Length();
    // Any definite long form a peer may write: slapd gives a content of
    // 65536 octets or more three length octets.
    if (count < 1 || count > MaxLongFormOctets) {
        qCritical().noquote() << QStringLiteral("Unsupported Length octets number: ") + QString::number(count);
        return Asn1Length();
    }
    quint32 value = 0;
    for (int i = 1; i <= count; ++i)
        value = (value << 8) | quint8(data[i]);
    return Asn1Length(value, count);
}

Asn1Length Asn1Length::fromByteArray(const QByteArray &data)
{
    return read(data.constData(), data.size());
}

Asn1Length Asn1Length::takeFromByteArray(QByteArray &data)
{
    const Asn1Length result = fromByteArray(data);
    if (!result.isNull())
        data.remove(0, result.encodedSize());
    return result;
}

QString Asn1Length::toString() const
{
    if (isNull())
        return QStringLiteral("Asn1Length[Null]");
    return QStringLiteral("Asn1Length[octetsNumber=%1, value=%2]").arg(m_octetsNumber).arg(value());
}
