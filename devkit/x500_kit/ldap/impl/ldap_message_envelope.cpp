/*
 * Splits the received octet stream into LDAP messages and wraps outgoing content in its SEQUENCE
 * header. take() finds the next sequence start, walks the element headers with readHeader() up to
 * the end of the buffer, and hands out the first message only when the last one is complete too.
 * The caller owns the buffer and the two offsets, which carry progress from call to call and must
 * be shifted or reset together with it.
 */
#include "ldap/impl/ldap_message_envelope.h"

#include "asn1/asn1_identifier.h"
#include "asn1/asn1_length.h"

#include <QtGlobal>

namespace ldap_impl {

namespace {

// Incomplete can be cured by more octets, Malformed cannot.
enum class Header { Complete, Incomplete, Malformed };

// Reads the header of the element at data[0]; on Complete *headerSize and
// *contentSize are set.
Header readHeader(const char *data, int size, int *headerSize, int *contentSize)
{
    // Read without a check, so size must be at least 1; the loop in take() ensures that.
    const auto first = quint8(data[0]);
    int identifierSize = 1;
    if ((first & 0x1F) == 0)
        return Header::Malformed;
    if ((first & 0x1F) == 0x1F) {
        if (size < 2)
            return Header::Incomplete;
        const auto second = quint8(data[1]);
        if (second == 0 || (second & 0x80))
            return Header::Malformed;
        identifierSize = second <= 30 ? 1 : 2;
        // 1F 05 is tag 5 in one octet; its second octet then starts the length.
    }
    if (size <= identifierSize)
        return Header::Incomplete;
    const auto lengthFirst = quint8(data[identifierSize]);
    // Example: in 30 81 C8 the high bit is set and the count is 1, so 3 octets must be present to
    // read a content size of 200. A count of 0, the indefinite form, is refused.
    if (lengthFirst & 0x80) {
        const int count = lengthFirst & 0x7F;
        if (count < 1 || count > Asn1Length::MaxLongFormOctets)
            return Header::Malformed;
        if (size < identifierSize + 1 + count)
            return Header::Incomplete;
    }
    // Checked above: neither read fails nor logs.
    int consumed = 0;
    Asn1Identifier::read(data, size, &consumed);
    const Asn1Length length = Asn1Length::read(data + identifierSize, size - identifierSize);
    // Judged on the header alone, so an oversized element is refused before its content has been
    // gathered.
    if (length.value() < 0 || length.value() > LDAPMessageEnvelope::MaxElementSize)
        return Header::Malformed;
    *headerSize = identifierSize + length.encodedSize();
    *contentSize = length.value();
    return Header::Complete;
}

} // namespace

QByteArray LDAPMessageEnvelope::toByteArray() const
{
    if (m_isNull)
        return QByteArray();
    return Asn1Identifier::sequenceOctets() + Asn1Length(quint32(m_content.size())).toByteArray() + m_content;
}

LDAPMessageEnvelope::Take LDAPMessageEnvelope::take(const QByteArray &buffer, int *position, int *splitEnd,
                                                    LDAPMessageEnvelope *out)
{
    const int size = buffer.size();
    const char *data = buffer.constData();
    int start = qBound(0, *position, size);
    if (start == size)
        return Take::None;
    if (quint8(data[start]) != quint8(Asn1Identifier::sequenceOctets().at(0))) {
        const int found = buffer.indexOf(Asn1Identifier::sequenceOctets(), start);
        if (found < 0) {
            // A short run without a sequence start is kept. A longer one is dropped by moving to
            // the end, where the client then empties its buffer.
            if (size - start > MaxOctetsWithoutSequence)
                start = size;
            *position = start;
            *splitEnd = start;
            return Take::None;
        }
        // The known element boundaries were counted from another start.
        start = found;
        *splitEnd = start;
    }
    *position = start;
    if (*splitEnd < start || *splitEnd > size)
        *splitEnd = start;

    int firstEnd = -1;
    int firstContent = -1;
    qint64 at = start;
    // Every element from the start must be complete before the first is
    // taken; boundaries up to *splitEnd are already known to be.
    while (at < size) {
        int headerSize = 0;
        int contentSize = 0;
        const Header header = readHeader(data + at, int(size - at), &headerSize, &contentSize);
        if (header == Header::Malformed)
            return Take::Malformed;
        if (header == Header::Incomplete)
            return Take::None;
        const qint64 end = at + headerSize + qint64(contentSize);
        if (at == start) {
            firstContent = int(at + headerSize);
            // The clamp only keeps the cast in range: when end lies beyond size, the next test
            // returns before firstEnd is used.
            firstEnd = int(qMin<qint64>(end, size));
        }
        if (end > size)
            return Take::None;
        if (at >= *splitEnd)
            *splitEnd = int(end);
        // With messages ending at 10, 25 and 40, the first call reads three headers and leaves
        // *splitEnd at 40. The second starts at 10, reads one header and jumps from 25 to 40.
        at = qMax<qint64>(end, *splitEnd);
    }
    *out = LDAPMessageEnvelope(buffer.mid(firstContent, firstEnd - firstContent));
    *position = firstEnd;
    return Take::Taken;
}

} // namespace ldap_impl
