/*
 * Decodes numbers at a position that moves by the number's size after each successful read.
 */
#include "vudov_core/byte_array_reader.h"

#include "vudov_core/impl/little_endian.h"

ByteArrayReader::ByteArrayReader(const QByteArray *data)
    : m_data(data)
{
}

int ByteArrayReader::bytesAvailable() const
{
    const int available = m_data->size() - m_position;
    return available > 0 ? available : 0;
}

quint16 ByteArrayReader::readUInt16()
{
    // Checked before decoding, so one leftover byte gives 0 and remains available.
    if (bytesAvailable() < 2)
        return 0;
    const quint16 value = vudov_core_impl::readLittleEndian<quint16>(m_data->constData() + m_position);
    m_position += 2;
    return value;
}

qint64 ByteArrayReader::readInt64()
{
    // The result 0 may be a stored zero or a failed read; tryReadInt64() tells them apart.
    qint64 value = 0;
    tryReadInt64(&value);
    return value;
}

bool ByteArrayReader::tryReadInt64(qint64 *out)
{
    if (bytesAvailable() < 8)
        return false;
    *out = vudov_core_impl::readLittleEndian<qint64>(m_data->constData() + m_position);
    m_position += 8;
    return true;
}
