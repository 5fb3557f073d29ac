/*
 * Reads a part's data from its shared device and describes a multipart body as text.
 */
#include "http_server_core/http_multipart.h"

#include <QStringList>

QByteArray HttpPartContent::readAll() const
{
    // Copies share one device and so one read position; each read therefore seeks first and relies
    // on no earlier position.
    if (!m_device || !m_device->seek(0))
        return QByteArray();
    return m_device->readAll();
}

qint32 HttpPartContent::read(char *data, qint32 offset, qint32 maxSize) const
{
    if (!m_device || !m_device->seek(offset))
        return -1;
    // Fewer bytes than maxSize come back near the end of the data.
    return qint32(m_device->read(data, maxSize));
}

QString HttpMultipartBody::toString() const
{
    QStringList parts;
    for (const HttpMultipartPart &part : m_parts) {
        parts << QStringLiteral("HttpMultipartPart[headers=%1, params=%2, size=%3]")
                     .arg(part.headers().toString(), part.params().toString())
                     .arg(part.content().size());
    }
    return QStringLiteral("HttpMultipartBody[boundary=%1, parts={%2}]")
        .arg(m_boundary, parts.join(QLatin1String(", ")));
}
