#pragma once

#include <QByteArray>
#include <QtGlobal>

// Reads raw little-endian numbers, without tags, from a byte array that the
// caller keeps alive. A read past the end gives 0 (or false) and does not move.
class ByteArrayReader {
public:
    explicit ByteArrayReader(const QByteArray *data);

    int bytesAvailable() const;
    quint16 readUInt16();
    qint64 readInt64();
    bool tryReadInt64(qint64 *out);

private:
    const QByteArray *m_data;
    qint32 m_position = 0;
};
