#include "engine/user_thumbnail.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

QByteArray makeUserThumbnail(const QByteArray &imageData, qint64 maxPixels)
{
    QBuffer source;
    source.setData(imageData);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    // The header's size, read before any pixel is allocated.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > maxPixels)
        return QByteArray();
    const QImage image = reader.read();
    if (image.isNull())
        return QByteArray();
    const QImage thumbnail = image.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer target(&bytes);
    target.open(QIODevice::WriteOnly);
    // A failed encoding leaves what the buffer holds.
    thumbnail.save(&target, "JPEG");
    return bytes;
}
