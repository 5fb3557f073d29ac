#include "vudov_core/data_frame.h"

#include "vudov_core/impl/little_endian.h"

#include <QtDebug>

#include <cstring>

using vudov_core_impl::appendLittleEndian;
using vudov_core_impl::readLittleEndian;

static_assert(sizeof(DataFrame::Signature) == DataFrame::SignatureSize + 1, "signature has 8 bytes");

DataFrame::DataFrame(const QByteArray &data)
    : m_isNull(false)
    , m_data(data)
{
}

qint32 DataFrame::checksum(const QByteArray &data)
{
    // Unsigned arithmetic wraps without undefined behaviour and yields the
    // same bits as the signed formula.
    quint32 h = 0;
    const char *bytes = data.constData();
    const int size = data.size();
    for (int i = 0; i < size; ++i)
        h = h * 31u + quint32(qint32(qint8(bytes[i])));
    return qint32(h);
}

QByteArray DataFrame::toByteArray() const
{
    QByteArray bytes;
    bytes.reserve(HeaderSize + m_data.size());
    bytes.append(Signature, SignatureSize);
    appendLittleEndian<qint32>(&bytes, m_data.size());
    appendLittleEndian<qint32>(&bytes, checksum(m_data));
    bytes.append(m_data);
    return bytes;
}

DataFrame DataFrame::readFrom(QByteArray *buffer, int maxDataLength)
{
    int position = 0;
    const DataFrame frame = readFrom(*buffer, &position, maxDataLength);
    if (position > 0)
        buffer->remove(0, position);
    return frame;
}

DataFrame DataFrame::readFrom(const QByteArray &buffer, int *position, int maxDataLength)
{
    static const QByteArray signature = QByteArray::fromRawData(Signature, SignatureSize);
    const char *data = buffer.constData();
    const int size = buffer.size();
    int start = qMax(*position, 0);
    *position = start;
    // A bad length drops the signature and searches again: a loop, so a
    // buffer full of bad headers cannot exhaust the stack.
    for (;;) {
        if (start >= size)
            return DataFrame();
        int found = start;
        if (size - start < SignatureSize || std::memcmp(data + start, Signature, SignatureSize) != 0)
            found = buffer.indexOf(signature, start);
        if (found < 0) {
            // Without a signature only the last 7 bytes can still begin one
            // (it may straddle two reads): the rest is consumed now, so a
            // peer that never sends one cannot make every read search the
            // whole buffer again.
            const int kept = qMax(start, size - (SignatureSize - 1));
            *position = kept;
            return DataFrame();
        }
        if (found > start) {
            qCritical() << "Data frame signature " << signature << " found at index" << (found - start)
                        << " while expected at zero index. All previous data will be ignored.";
            start = found;
            *position = start;
        }
        if (size - start < HeaderSize)
            return DataFrame();

        const qint32 dataLength = readLittleEndian<qint32>(data + start + 8);
        const qint32 storedChecksum = readLittleEndian<qint32>(data + start + 12);
        if (dataLength < 0 || dataLength > maxDataLength) {
            qCritical() << "Invalid dataLength:" << dataLength;
            start += SignatureSize;
            *position = start;
            continue;
        }
        if (qint64(size) - start < qint64(HeaderSize) + dataLength)
            return DataFrame();

        const QByteArray payload(data + start + HeaderSize, dataLength);
        *position = start + HeaderSize + dataLength;
        const qint32 computed = checksum(payload);
        if (computed != storedChecksum) {
            qCritical() << "Wrong checksum:" << computed << ", while" << storedChecksum << "expected";
            return DataFrame();
        }
        return DataFrame(payload);
    }
}
