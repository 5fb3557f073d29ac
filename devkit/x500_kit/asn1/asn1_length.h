#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The length octets of one BER element, definite form only: the short form,
// or the long form with 1 to 4 octets (written with 1, 2 or 4).
class Asn1Length {
public:
    // Long-form length octets read; a 32-bit value needs no more.
    static constexpr int MaxLongFormOctets = 4;

    // A null length: writes nothing.
    Asn1Length() = default;
    // Not null; the smallest supported form (never three long-form octets).
    explicit Asn1Length(quint32 value);

    bool isNull() const { return m_octetsNumber < 0; }
    // Four long-form octets of 2^31 or more read as negative; callers refuse it.
    qint32 value() const { return qint32(m_value); }
    // 0 for the short form, else 1 to 4 as read (1, 2 or 4 when built); -1
    // when null.
    int octetsNumber() const { return m_octetsNumber; }

    QByteArray toByteArray() const;
    // Number of octets toByteArray gives; 0 when null.
    int encodedSize() const { return m_octetsNumber < 0 ? 0 : 1 + m_octetsNumber; }

    // Reads the length at the front of data, leaving data unchanged. Logs an
    // unsupported long form (indefinite, 5 to 127 octets) at critical level;
    // too few octets give null silently.
    static Asn1Length fromByteArray(const QByteArray &data);
    // The same, and on success removes the length octets.
    static Asn1Length takeFromByteArray(QByteArray &data);
    // The same over raw octets.
    static Asn1Length read(const char *data, int size);

    QString toString() const;

private:
    Asn1Length(quint32 value, int octetsNumber)
        : m_value(value)
        , m_octetsNumber(octetsNumber)
    {
    }

    quint32 m_value = 0;
    int m_octetsNumber = -1;
};
