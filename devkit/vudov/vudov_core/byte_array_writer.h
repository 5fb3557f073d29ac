#pragma once

#include <QByteArray>
#include <QtGlobal>

// Appends raw little-endian numbers and bytes, without tags or lengths.
class ByteArrayWriter {
public:
    ByteArrayWriter() = default;

    void writeInt8(qint8 value);
    void writeInt16(qint16 value);
    void writeInt64(qint64 value);
    void writeBytes(const QByteArray &bytes);

    // The bytes written so far.
    QByteArray data() const { return m_data; }

private:
    QByteArray m_data;
};
