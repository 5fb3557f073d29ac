/*
 * Builds a byte array by appending in call order; with no tags or lengths, a reader must know the
 * same sequence of fields.
 */
#include "vudov_core/byte_array_writer.h"

#include "vudov_core/impl/little_endian.h"

void ByteArrayWriter::writeInt8(qint8 value)
{
    m_data.append(char(value));
}

void ByteArrayWriter::writeInt16(qint16 value)
{
    vudov_core_impl::appendLittleEndian(&m_data, value);
}

void ByteArrayWriter::writeInt64(qint64 value)
{
    vudov_core_impl::appendLittleEndian(&m_data, value);
}

void ByteArrayWriter::writeBytes(const QByteArray &bytes)
{
    m_data.append(bytes);
}
