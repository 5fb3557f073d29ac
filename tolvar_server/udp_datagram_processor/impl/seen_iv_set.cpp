/*
 * Detects repeated IVs by turning each into a non-zero 64-bit digest and probing a table for it.
 * An insert searches first, then checks the limit, then grows the table if needed and stores.
 * Single entries are never removed, so a search may stop at the first free slot.
 */
#include "udp_datagram_processor/impl/seen_iv_set.h"

#include <QtEndian>

#include <cstring>

namespace udp_datagram_processor_impl {

namespace {

constexpr int IvSize = 16;
// A power of two, and doubling keeps it so: size minus 1 then works as the index mask.
constexpr int InitialSlotCount = 64;

// The finaliser of SplitMix64: spreads the bits so that the low ones index
// the table.
quint64 mix(quint64 value)
{
    value ^= value >> 30;
    value *= 0xbf58476d1ce4e5b9ULL;
    value ^= value >> 27;
    value *= 0x94d049bb133111ebULL;
    value ^= value >> 31;
    return value;
}

} // namespace

SeenIvSet::SeenIvSet(int maxCount)
    : m_maxCount(maxCount)
{
}

quint64 SeenIvSet::digestOf(const QByteArray &sealedPayload)
{
    unsigned char iv[IvSize] = {};
    std::memcpy(iv, sealedPayload.constData(), size_t(qMin(sealedPayload.size(), IvSize)));
    const quint64 first = qFromLittleEndian<quint64>(iv);
    const quint64 second = qFromLittleEndian<quint64>(iv + 8);
    const quint64 digest = mix(first ^ mix(second));
    return digest != 0 ? digest : 1;
}

SeenIvSet::Result SeenIvSet::insert(const QByteArray &sealedPayload)
{
    const quint64 digest = digestOf(sealedPayload);
    if (!m_slots.isEmpty()) {
        const int mask = m_slots.size() - 1;
        for (int i = int(digest & quint64(mask)); m_slots.at(i) != 0; i = (i + 1) & mask) {
            if (m_slots.at(i) == digest)
                return Result::Seen;
        }
    }
    // Checked after the search, so a full set still reports repeats as Seen.
    if (m_count >= m_maxCount)
        return Result::Full;
    // With 64 slots the 48th entry fits (192 > 192 is false) and the 49th doubles the table. An
    // empty table grows here before its first use.
    if (qint64(m_count + 1) * 4 > qint64(m_slots.size()) * 3)
        grow();
    const int mask = m_slots.size() - 1;
    int i = int(digest & quint64(mask));
    while (m_slots.at(i) != 0)
        i = (i + 1) & mask;
    m_slots[i] = digest;
    ++m_count;
    return Result::Inserted;
}

void SeenIvSet::clear()
{
    m_slots = QVector<quint64>();
    m_count = 0;
}

void SeenIvSet::grow()
{
    const QVector<quint64> old = m_slots;
    m_slots = QVector<quint64>(qMax(InitialSlotCount, old.size() * 2), 0);
    const int mask = m_slots.size() - 1;
    // The digests are distinct already, so each just takes the next free slot.
    for (quint64 digest : old) {
        if (digest == 0)
            continue;
        int i = int(digest & quint64(mask));
        while (m_slots.at(i) != 0)
            i = (i + 1) & mask;
        m_slots[i] = digest;
    }
}

} // namespace udp_datagram_processor_impl
