#pragma once

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

namespace udp_datagram_processor_impl {

// The IVs of the datagrams one session sent under its current key, kept as
// 64-bit digests in an open-addressing table (linear probing, at most three
// quarters full): 8 bytes a slot, 10.7 to 21.3 bytes an entry, 16 at a full
// default limit. Honest clients draw a fresh random IV for every datagram,
// so a digest seen again is a replay; two honest IVs share a digest with a
// chance of about 2^-26 within a full default limit.
class SeenIvSet {
public:
    enum class Result { Inserted, Seen, Full };

    explicit SeenIvSet(int maxCount);

    // The first 16 bytes of the sealed payload; fewer bytes are digested as
    // they are (the cipher refuses such payloads before this is asked).
    Result insert(const QByteArray &sealedPayload);
    // Releases the table.
    void clear();
    int count() const { return m_count; }
    int maxCount() const { return m_maxCount; }
    qint64 allocatedBytes() const { return qint64(m_slots.size()) * qint64(sizeof(quint64)); }

private:
    static quint64 digestOf(const QByteArray &sealedPayload);
    void grow();

    int m_maxCount;
    int m_count = 0;
    // 0 marks a free slot; no digest is 0.
    QVector<quint64> m_slots;
};

} // namespace udp_datagram_processor_impl
