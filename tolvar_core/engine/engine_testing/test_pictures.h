#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtEndian>

namespace engine_test {

// A picture of the size with some detail, encoded in the format.
inline QByteArray encodedPicture(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline quint32 pngCrc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real 2 × 2 PNG whose header claims the given size, its checksum mended.
inline QByteArray pngAnnouncing(quint32 width, quint32 height)
{
    QByteArray png = encodedPicture(2, 2, "PNG");
    // Signature (8), chunk length (4), then "IHDR" and its 13 bytes.
    const int ihdr = 12;
    // Through replace, not raw writes into data(): the compiler cannot see
    // the encoded size and warns about writing past an empty array.
    const auto bigEndian = [](quint32 value) {
        const quint32 swapped = qToBigEndian(value);
        return QByteArray(reinterpret_cast<const char *>(&swapped), sizeof swapped);
    };
    png.replace(ihdr + 4, 4, bigEndian(width));
    png.replace(ihdr + 8, 4, bigEndian(height));
    png.replace(ihdr + 4 + 13, 4, bigEndian(pngCrc32(png.mid(ihdr, 4 + 13))));
    return png;
}

} // namespace engine_test
